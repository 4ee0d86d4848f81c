/*
 * Tests a window's title strip against each work area in turn. Example: an 800×600 window at (100,
 * 50) on a 1920×1080 area at (0, 0) has its 32-pixel strip from y 50 to 82 inside the area and 800
 * pixels of overlap, so it is reachable. Moved to x 1900, it overlaps by only 20 pixels, under the
 * 64 needed.
 */
#include "placement.hpp"

#include <algorithm>

namespace fw::plugins::window_state {

bool reachable(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
               std::span<const WorkArea> areas) {
  // 64-bit throughout: positions near the edges of the 32-bit range must not wrap.
  const std::int64_t w = std::max<std::int64_t>(width, 1);
  const std::int64_t strip = std::min<std::int64_t>(std::max<std::int64_t>(height, 1), reachable_strip_height);
  const std::int64_t needed = std::min<std::int64_t>(w, reachable_strip_width);
  return std::ranges::any_of(areas, [&](const WorkArea& a) {
    const std::int64_t top = a.y, bottom = std::int64_t(a.y) + a.height;
    const std::int64_t left = std::max<std::int64_t>(x, a.x);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(x) + w, std::int64_t(a.x) + a.width);
    return y >= top && y + strip <= bottom && right - left >= needed;
  });
}

}  // namespace fw::plugins::window_state
