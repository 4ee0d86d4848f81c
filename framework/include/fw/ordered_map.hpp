#pragma once
// The ordered map of the application context: keys compare byte by byte (a prefix sorts first),
// and inserting a present key keeps the stored key, replaces the value and hands the old one back.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fw {

template <class V>
class OrderedMap {
 public:
  using Storage = std::map<std::string, V, std::less<>>;  // std::string's order is unsigned bytes
  using const_iterator = typename Storage::const_iterator;

  std::optional<V> insert(std::string key, V value) {
    auto [it, inserted] = items_.try_emplace(std::move(key), std::move(value));
    if (inserted) return std::nullopt;
    std::optional<V> old(std::move(it->second));
    it->second = std::move(value);
    return old;
  }
  [[nodiscard]] const V* find(std::string_view key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
  }
  [[nodiscard]] bool contains(std::string_view key) const { return items_.find(key) != items_.end(); }
  [[nodiscard]] std::size_t size() const { return items_.size(); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  [[nodiscard]] const_iterator begin() const { return items_.begin(); }
  [[nodiscard]] const_iterator end() const { return items_.end(); }

  bool operator==(const OrderedMap&) const = default;

 private:
  Storage items_;
};

}  // namespace fw
