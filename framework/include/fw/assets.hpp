#pragma once
// The table of embedded local page files. This program embeds none, so the only table is the empty
// one, but the framework reaches it only through its four operations, in this order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class AssetTable {
 public:
  // Three empty collections: asset bytes by path, hashes for every page, hashes per page.
  static AssetTable empty();

  // 1. Called once when the application is ready; nothing to do for a table of this kind.
  void setup() const;
  // 2. The bytes of the asset at `path`, or nothing ("not found").
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> get(std::string_view path) const;
  // 3. Visits every asset.
  void for_each(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const;
  // 4. Content-security-policy hashes that apply to the page at `path`.
  [[nodiscard]] std::vector<std::string_view> csp_hashes(std::string_view path) const;

  bool operator==(const AssetTable&) const = default;

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> assets_;
  std::vector<std::string> global_hashes_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_hashes_;
};

}  // namespace fw
