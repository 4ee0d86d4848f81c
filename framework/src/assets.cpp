/*
 * Answers lookups of embedded assets by path, walks them all, and lists the
 * content-security-policy hashes for a path. setup does nothing, and an empty table has no assets
 * and no hashes.
 */
#include "fw/assets.hpp"

namespace fw {

AssetTable AssetTable::empty() { return AssetTable{}; }

void AssetTable::setup() const {}

std::optional<std::span<const std::uint8_t>> AssetTable::get(std::string_view path) const {
  // An unknown path gives nullopt; a known one gives a span over the table's bytes.
  auto it = assets_.find(path);
  if (it == assets_.end()) return std::nullopt;
  return std::span<const std::uint8_t>(it->second);
}

void AssetTable::for_each(
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
  for (const auto& [path, bytes] : assets_) visit(path, bytes);
}

// The global hashes come first, followed by the path's own; an unknown path gets only the global
// ones.
std::vector<std::string_view> AssetTable::csp_hashes(std::string_view path) const {
  std::vector<std::string_view> out(global_hashes_.begin(), global_hashes_.end());
  if (auto it = page_hashes_.find(path); it != page_hashes_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

}  // namespace fw
