// The desktop as GDK sees it: its monitors and the pointer, turned from GDK's application pixels
// into physical pixels by each monitor's scale factor.
#include "gtk.backend.hpp"

namespace fw::gtk {
namespace {

// Every field is multiplied by the integer scale: a 1920x1080 area at (1920, 0) on a scale-2
// monitor becomes 3840x2160 at (3840, 0).
PixelRect physical(const GdkRectangle& r, int scale) {
  return PixelRect{r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

std::string monitor_name(GdkMonitor* monitor, int index) {
  const char* model = gdk_monitor_get_model(monitor);
  if (model != nullptr && *model != '\0') return model;
  // The index is zero-based, so the first monitor without a model name is "monitor-1".
  return "monitor-" + std::to_string(index + 1);
}

}  // namespace

std::vector<MonitorInfo> Backend::monitors() const {
  std::vector<MonitorInfo> found;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return found;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  // When GDK names no primary monitor, the first monitor is marked primary instead.
  if (primary == nullptr && count > 0) primary = gdk_display_get_monitor(display, 0);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area, work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    found.push_back(MonitorInfo{monitor_name(monitor, i), physical(area, scale), physical(work, scale),
                                static_cast<double>(scale), monitor == primary});
  }
  return found;
}

std::optional<std::pair<std::int32_t, std::int32_t>> Backend::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  int x = 0, y = 0;
  // GDK gives the position in application pixels. It is scaled by the monitor under the pointer,
  // and by 1 when no monitor is found there.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return std::pair{x * scale, y * scale};
}

}  // namespace fw::gtk
