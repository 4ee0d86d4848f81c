/*
 * Keeps open resources in a table keyed by increasing ids, each entry tagged with the PageRef that
 * opened it. get, id_of and close succeed only for that same owner. add enforces a per-page cap on
 * the number of resources and on their total bytes. page_changed and webview_gone release the
 * entries of older pages or of a whole web view.
 */
#include "fw/resources.hpp"

#include <algorithm>
#include <string>

namespace fw {

namespace {
Error not_open(std::uint64_t rid) { return Error{ErrorKind::Other, "resource id " + std::to_string(rid) + " is not open"}; }
}  // namespace

Result<std::uint64_t> ResourceTable::add(PageRef owner, std::shared_ptr<Resource> resource) {
  // Counts this owner's entries and bytes by scanning the whole table, so each add is linear in
  // the table's size.
  std::size_t held = 0;
  std::size_t bytes = 0;
  for (const auto& [rid, entry] : entries_) {
    if (entry.owner != owner) continue;
    ++held;
    bytes += entry.resource->byte_size();
  }
  if (held >= max_per_page)
    return fail(ErrorKind::Other, "a page can hold at most " + std::to_string(max_per_page) + " resources");
  const std::size_t more = resource->byte_size();
  // The check is a subtraction rather than a sum. For example, with a cap of 100, 70 held and 40
  // new, 40 > 30 rejects it.
  if (more > max_bytes_per_page - bytes)
    return fail(ErrorKind::Other, "a page's resources can hold at most " + std::to_string(max_bytes_per_page) +
                                      " bytes: this one's " + std::to_string(more) + " do not fit beside the " +
                                      std::to_string(bytes) + " it holds");
  // Pre-increment makes ids start at 1, and an id is never handed out twice by the same table.
  const std::uint64_t rid = ++last_id_;
  entries_.emplace(rid, Entry{std::move(owner), std::move(resource)});
  return rid;
}

Result<std::shared_ptr<Resource>> ResourceTable::get(const PageRef& owner, std::uint64_t rid) const {
  auto it = entries_.find(rid);
  // A wrong owner gets the same "not open" error as an id that does not exist.
  if (it == entries_.end() || it->second.owner != owner) return std::unexpected(not_open(rid));
  return it->second.resource;
}

std::optional<std::uint64_t> ResourceTable::id_of(const PageRef& owner, const Resource* resource) const {
  for (const auto& [rid, entry] : entries_)
    if (entry.resource.get() == resource && entry.owner == owner) return rid;
  return std::nullopt;
}

Result<void> ResourceTable::close(const PageRef& owner, std::uint64_t rid) {
  auto it = entries_.find(rid);
  if (it == entries_.end() || it->second.owner != owner) return std::unexpected(not_open(rid));
  entries_.erase(it);
  return {};
}

void ResourceTable::page_changed(std::string_view webview, std::uint64_t page) {
  // Keeps the current page's entries and any newer ones, and drops only pages numbered below it
  // for that web view.
  std::erase_if(entries_, [&](const auto& entry) {
    return entry.second.owner.webview == webview && entry.second.owner.page < page;
  });
}

void ResourceTable::webview_gone(std::string_view webview) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.owner.webview == webview; });
}

}  // namespace fw
