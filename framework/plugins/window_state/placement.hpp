#pragma once
// Where a remembered window may go back to: only to a place where the user can reach it.
#include <span>

#include "fw/runtime.hpp"

namespace fw::plugins::window_state {

// The height of the strip at the top of a window's frame (its title bar) that must lie inside a
// monitor's work area, and the least width of it that must.
inline constexpr std::int32_t reachable_strip_height = 32;
inline constexpr std::int32_t reachable_strip_width = 64;

// True when the top strip of a window of this size at this outer position lies within one work
// area: from top to bottom, and across at least reachable_strip_width pixels (or its whole width).
[[nodiscard]] bool reachable(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height,
                             std::span<const WorkArea> areas);

}  // namespace fw::plugins::window_state
