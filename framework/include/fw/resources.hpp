#pragma once
// Native objects that pages make and name by a resource id (images, menus, tray icons): each belongs
// to the page that made it and is freed when that page closes it, or goes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "fw/error.hpp"
#include "fw/page_ref.hpp"

namespace fw {

class Resource {
 public:
  virtual ~Resource() = default;
  // The memory it holds, counted against its page's budget; small objects count nothing.
  [[nodiscard]] virtual std::size_t byte_size() const { return 0; }
};

class ResourceTable {
 public:
  // The most resources that one page may hold at a time.
  static constexpr std::size_t max_per_page = 1024;
  // The most memory (byte_size) that one page's resources may hold together.
  static constexpr std::size_t max_bytes_per_page = std::size_t{256} << 20;

  // The new resource's id, unique in the run; fails when the page holds its most already.
  Result<std::uint64_t> add(PageRef owner, std::shared_ptr<Resource> resource);
  // The resource `rid` of this page; another page's id is as unknown as an id never given out.
  [[nodiscard]] Result<std::shared_ptr<Resource>> get(const PageRef& owner, std::uint64_t rid) const;
  // The id under which this page holds the resource, if it does.
  [[nodiscard]] std::optional<std::uint64_t> id_of(const PageRef& owner, const Resource* resource) const;
  // Frees the resource (once no call still uses it).
  Result<void> close(const PageRef& owner, std::uint64_t rid);

  // The web view now shows the page of generation `page`: the resources of its earlier pages go.
  void page_changed(std::string_view webview, std::uint64_t page);
  void webview_gone(std::string_view webview);

  [[nodiscard]] std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    PageRef owner;
    std::shared_ptr<Resource> resource;
  };
  std::map<std::uint64_t, Entry> entries_;  // by id
  std::uint64_t last_id_ = 0;
};

}  // namespace fw
