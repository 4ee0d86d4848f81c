// What the framework hears of a window's changes: moves and resizes (from the loop, once GTK has
// taken in the configure events, once per new value), focus, scale and the desktop's theme. Positions and sizes
// are reported in physical pixels: GTK's own are logical, times the window's scale.
#include <algorithm>
#include <cctype>
#include <string>

#include "gtk.backend.hpp"
#include "gtk.window.hpp"

namespace fw::gtk {

namespace {

bool dark_theme(GtkSettings* settings) {
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme = name != nullptr ? name : "";
  g_free(name);
  std::ranges::transform(theme, theme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Themes name their dark variant "NAME-dark" (or "NAME:dark" in GTK_THEME).
  return prefer_dark != FALSE || theme.ends_with("-dark") || theme.ends_with(":dark");
}

}  // namespace

void Window::watch_changes() {
  g_signal_connect(window_, "configure-event", G_CALLBACK(configured_cb), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(focus_cb), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(focus_cb), this);
  g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(scale_cb), this);
  reported_scale_ = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  backend_.watch_theme();
}

void Window::stop_watching() {
  if (configured_source_ != 0) g_source_remove(configured_source_);
  configured_source_ = 0;
}

void Window::report(const WindowChange& change) {
  if (RuntimeEvents* events = backend_.events(); events != nullptr && window_ != nullptr)
    events->on_window_changed(label_, change);
}

void Window::report_configured() {
  if (window_ == nullptr) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(window_, &x, &y);
  web_view_size(&width, &height);
  const WindowMoved position{x * scale, y * scale};
  const WindowResized size{static_cast<std::uint32_t>(std::max(width, 0) * scale),
                           static_cast<std::uint32_t>(std::max(height, 0) * scale)};
  if (!reported_position_ || reported_position_->x != position.x || reported_position_->y != position.y) {
    reported_position_ = position;
    report(position);
  }
  if (!reported_size_ || reported_size_->width != size.width || reported_size_->height != size.height) {
    reported_size_ = size;
    report(size);
  }
}

void Window::report_scale() {
  if (window_ == nullptr) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  if (scale == reported_scale_) return;
  reported_scale_ = scale;
  int width = 0, height = 0;
  web_view_size(&width, &height);
  report(WindowScaleChanged{static_cast<double>(scale), static_cast<std::uint32_t>(std::max(width, 0) * scale),
                            static_cast<std::uint32_t>(std::max(height, 0) * scale)});
}

void Window::report_theme(bool dark) { report(WindowThemeChanged{dark}); }

gboolean Window::configured_cb(GtkWidget*, GdkEventConfigure*, gpointer self) {
  auto* w = static_cast<Window*>(self);
  if (w->configured_source_ == 0) {
    w->configured_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* window = static_cast<Window*>(data);
          window->configured_source_ = 0;
          window->report_configured();
          return G_SOURCE_REMOVE;
        },
        w);
  }
  return FALSE;
}

gboolean Window::focus_cb(GtkWidget*, GdkEventFocus* event, gpointer self) {
  static_cast<Window*>(self)->report(WindowFocusChanged{event->in != 0});
  return FALSE;
}

void Window::scale_cb(GObject*, GParamSpec*, gpointer self) { static_cast<Window*>(self)->report_scale(); }

void Backend::watch_theme() {
  if (dark_) return;
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return;
  dark_ = dark_theme(settings);
  const auto changed = +[](GObject* object, GParamSpec*, gpointer self) {
    auto* backend = static_cast<Backend*>(self);
    const bool dark = dark_theme(GTK_SETTINGS(object));
    if (dark == backend->dark_) return;
    backend->dark_ = dark;
    for (const auto& [label, window] : backend->views_) window->report_theme(dark);
  };
  // The settings live as long as the display; the backend, as long as the process's loop.
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(changed), this);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(changed), this);
}

}  // namespace fw::gtk
