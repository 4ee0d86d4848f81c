/*
 * Helpers shared by the window commands. They find the window a call names and turn the page API's
 * {type, a, b} size and position objects into physical pixels. They also keep a moved window
 * reachable inside the box around all monitors, and pick and describe monitors as JSON. unit_pair
 * does the parsing and scaling common to the size and position readers, and to_int rounds to the
 * nearest integer.
 */
#include "window_target.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "args.hpp"
#include "fw/app.hpp"

namespace fw::modules {

Result<NativeWindow*> target_window(const Invoke& call) {
  auto label = optional_text_arg(call, "label");
  if (!label) return std::unexpected(label.error());
  // A missing label names the caller's own window, and a window that exists but has no native
  // window is reported as not found too.
  const std::string name = label->value_or(call.window());
  if (auto window = call.app().get_window(name))
    if (auto* native = window->native()) return native;
  return fail(ErrorKind::Other, "window `" + name + "` not found");
}

namespace {

// The unit object's type and its two members, as numbers.
Result<std::pair<double, double>> unit_pair(const Invoke& call, std::string_view key, const char* first,
                                            const char* second, double scale) {
  const Json* value = call.find_arg(key);
  if (value == nullptr) return std::unexpected(call.text_arg(key).error());  // the missing-key text
  const char* shape = "expected {type: \"Logical\" or \"Physical\", ";
  const std::string wanted = std::string(shape) + first + ", " + second + "}";
  if (!value->is_object()) return std::unexpected(invalid_args(call, key, wanted));
  auto type = value->find("type");
  auto a = value->find(first);
  auto b = value->find(second);
  if (type == value->end() || !type->is_string() || a == value->end() || !a->is_number() || b == value->end() ||
      !b->is_number())
    return std::unexpected(invalid_args(call, key, wanted));
  const std::string kind = type->get<std::string>();
  if (kind != "Logical" && kind != "Physical") return std::unexpected(invalid_args(call, key, wanted));
  // Only Logical values are scaled: at scale 1.5, {type: "Logical", width: 100, height: 200} gives
  // 150 by 300, while "Physical" keeps 100 by 200.
  const double factor = kind == "Logical" ? scale : 1.0;
  const double x = a->get<double>() * factor, y = b->get<double>() * factor;
  // Checked after scaling, so a value that is in range can still be refused once it is multiplied
  // by a large scale.
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
    return std::unexpected(invalid_args(call, key, "the numbers must be finite and within the desktop's range"));
  return std::pair{x, y};
}

std::int32_t to_int(double value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

Result<std::pair<std::int32_t, std::int32_t>> physical_size_arg(const Invoke& call, std::string_view key,
                                                               double scale) {
  auto size = unit_pair(call, key, "width", "height", scale);
  if (!size) return std::unexpected(size.error());
  // Tested on the rounded values, so 0.4 fails and 0.5 passes as one pixel; the upper bound is
  // applied after rounding.
  if (std::lround(size->first) < 1 || std::lround(size->second) < 1)
    return std::unexpected(invalid_args(call, key, "a window's width and height must be at least one pixel"));
  return std::pair{std::min(to_int(size->first), max_window_extent), std::min(to_int(size->second), max_window_extent)};
}

Result<std::pair<double, double>> physical_position_arg(const Invoke& call, std::string_view key, double scale) {
  return unit_pair(call, key, "x", "y", scale);
}

std::pair<std::int32_t, std::int32_t> reachable_position(double x, double y, const PixelRect& frame,
                                                         const std::vector<MonitorInfo>& monitors) {
  // With no monitors known there is no box to keep the window in, so the position is only rounded.
  if (monitors.empty()) return {to_int(x), to_int(y)};
  // 64-bit sums keep position plus size from overflowing for monitors near the int32 limits; the
  // loop builds the smallest box holding every monitor's area.
  std::int64_t left = std::numeric_limits<std::int32_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int32_t>::min(), bottom = right;
  for (const auto& m : monitors) {
    left = std::min<std::int64_t>(left, m.area.x);
    top = std::min<std::int64_t>(top, m.area.y);
    right = std::max<std::int64_t>(right, std::int64_t(m.area.x) + m.area.width);
    bottom = std::max<std::int64_t>(bottom, std::int64_t(m.area.y) + m.area.height);
  }
  // A frame narrower or shorter than reachable_margin is kept wholly inside the box; a zero or
  // negative extent counts as 1.
  const std::int64_t keep_w = std::min<std::int64_t>(reachable_margin, std::max(frame.width, 1));
  const std::int64_t keep_h = std::min<std::int64_t>(reachable_margin, std::max(frame.height, 1));
  const auto bound = [](double v, std::int64_t low, std::int64_t high) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llround(v), low, std::max(low, high)));
  };
  // With one monitor at 0,0 sized 1920 by 1080 and an 800 by 600 frame, x may run from 0 - 800 +
  // 64 = -736 to 1920 - 64 = 1856, and y from -536 to 1016. So x = -1000 becomes -736, with 64
  // pixels still showing. The max(low, high) in bound keeps the clamp range valid when the box is
  // small.
  return {bound(x, left - std::max(frame.width, 1) + keep_w, right - keep_w),
          bound(y, top - std::max(frame.height, 1) + keep_h, bottom - keep_h)};
}

const MonitorInfo* monitor_at(const std::vector<MonitorInfo>& monitors, std::int32_t x, std::int32_t y) {
  for (const auto& m : monitors) {
    const auto& a = m.area;
    // Right and bottom edges are excluded: for a monitor at x 0 with width 1920, the point x 1920
    // is not inside it. Subtracting avoids adding position and size.
    if (x >= a.x && x - a.x < a.width && y >= a.y && y - a.y < a.height) return &m;
  }
  return nullptr;
}

const MonitorInfo* monitor_of(const std::vector<MonitorInfo>& monitors, const PixelRect& rect) {
  // The centre decides, so a window across two monitors belongs to the one holding its middle; (0,
  // 0, 800, 600) is looked up at (400, 300).
  if (auto* m = monitor_at(monitors, rect.x + rect.width / 2, rect.y + rect.height / 2)) return m;
  for (const auto& m : monitors)
    if (m.primary) return &m;
  return monitors.empty() ? nullptr : &monitors.front();
}

Json position_json(std::int32_t x, std::int32_t y) { return Json{{"x", x}, {"y", y}}; }
Json size_json(std::int32_t width, std::int32_t height) { return Json{{"width", width}, {"height", height}}; }

// The full area and the work area are each reported as a position and a size, next to the name and
// the scale factor.
Json monitor_json(const MonitorInfo* monitor) {
  if (monitor == nullptr) return nullptr;
  const auto& a = monitor->area;
  const auto& w = monitor->work_area;
  return Json{{"name", monitor->name},
              {"position", position_json(a.x, a.y)},
              {"size", size_json(a.width, a.height)},
              {"workArea", {{"position", position_json(w.x, w.y)}, {"size", size_json(w.width, w.height)}}},
              {"scaleFactor", monitor->scale}};
}

}  // namespace fw::modules
