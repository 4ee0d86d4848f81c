#pragma once
// What the window and webview modules share: the window that a call names, the page API's size and
// position types in physical pixels, bounded to what a window can take, and monitors as JSON.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fw/invoke.hpp"
#include "fw/runtime.hpp"

namespace fw::modules {

// The window named by the argument `label`: a missing or null label names the calling page's own.
// "window `L` not found" when no open window has it.
[[nodiscard]] Result<NativeWindow*> target_window(const Invoke& call);

// The largest width or height, in physical pixels, that a window is given.
inline constexpr std::int32_t max_window_extent = 32767;
// How much of a window a move leaves on the desktop, at the least, so that it can still be reached.
inline constexpr std::int32_t reachable_margin = 64;

// {type: "Logical" | "Physical", width, height} as physical pixels at `scale`: finite, positive,
// and at most max_window_extent.
[[nodiscard]] Result<std::pair<std::int32_t, std::int32_t>> physical_size_arg(const Invoke& call,
                                                                            std::string_view key, double scale);
// {type: "Logical" | "Physical", x, y} as physical pixels at `scale`, finite.
[[nodiscard]] Result<std::pair<double, double>> physical_position_arg(const Invoke& call, std::string_view key,
                                                                     double scale);
// Moves a window's frame `frame` to (x, y), keeping reachable_margin pixels of it (or all of a
// smaller one) inside the box around the monitors.
[[nodiscard]] std::pair<std::int32_t, std::int32_t> reachable_position(double x, double y, const PixelRect& frame,
                                                                       const std::vector<MonitorInfo>& monitors);

// The monitor holding the point, or none.
[[nodiscard]] const MonitorInfo* monitor_at(const std::vector<MonitorInfo>& monitors, std::int32_t x,
                                            std::int32_t y);
// The monitor holding the rectangle's centre, or else the primary one (none without monitors).
[[nodiscard]] const MonitorInfo* monitor_of(const std::vector<MonitorInfo>& monitors, const PixelRect& rect);

[[nodiscard]] Json position_json(std::int32_t x, std::int32_t y);
[[nodiscard]] Json size_json(std::int32_t width, std::int32_t height);
[[nodiscard]] Json monitor_json(const MonitorInfo* monitor);  // null without one

}  // namespace fw::modules
