/*
 * Subclasses AppIndicator so that, when the library falls back to the XEmbed tray, it calls the
 * fallback and unfallback hooks defined here. fallback makes a GtkStatusIcon that shows the
 * indicator's icon, title and status, connects its activate and popup-menu signals, and remembers
 * it in the instance. Clicks go through report to the handler set by set_click_handler, with
 * positions scaled to physical pixels, and the menu opens as menu_on_left_click says.
 * refresh_fallback copies later changes into the status icon while it exists, and unfallback drops
 * it. On an indicator not made by new_status_indicator, the setters do nothing.
 */
#include "gtk.indicator.hpp"

#include <gtk/gtk.h>

namespace fw::gtk {
namespace {

// parent must come first: status_of casts an AppIndicator pointer straight to this struct.
struct StatusIndicator {
  AppIndicator parent;
  // Set by fallback and cleared by unfallback; refresh_fallback acts only while it is set.
  GtkStatusIcon* icon;  // the XEmbed icon while there is one
  gboolean menu_on_left_click;
  IndicatorClickHandler clicked;
  void* data;
};
struct StatusIndicatorClass {
  AppIndicatorClass parent_class;
};

// Generates status_indicator_get_type, which needs the class_init and init functions below.
G_DEFINE_TYPE(StatusIndicator, status_indicator, APP_INDICATOR_TYPE)

StatusIndicator* status_of(AppIndicator* indicator) {
  // Null for any AppIndicator of another type, so every caller checks before it touches the
  // fields.
  return G_TYPE_CHECK_INSTANCE_TYPE(indicator, status_indicator_get_type())
             ? reinterpret_cast<StatusIndicator*>(indicator)
             : nullptr;
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is the XEmbed tray's only GTK 3 interface

void show_menu(GtkStatusIcon* icon, AppIndicator* indicator, guint button, guint32 time) {
  // Shows nothing when no menu has been set on the indicator.
  GtkMenu* menu = app_indicator_get_menu(indicator);
  if (menu != nullptr)
    gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
}

// The click as the desktop saw it, in physical pixels.
void report(StatusIndicator* self, GtkStatusIcon* icon, TrayClick::Button button) {
  // Geometry and pointer coordinates are logical pixels; both are multiplied by the root window's
  // scale. With scale 2, an icon at x = 10 with width 22 is reported at x = 20 with width 44. When
  // the geometry is unknown, the rectangle and the scale keep their defaults.
  if (self->clicked == nullptr) return;
  TrayClick click;
  click.button = button;
  GdkScreen* screen = nullptr;
  GdkRectangle area{};
  int scale = 1;
  if (gtk_status_icon_get_geometry(icon, &screen, &area, nullptr)) {
    if (screen != nullptr) scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(screen));
    click.rect = PixelRect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
  }
  double x = 0;
  double y = 0;
  if (GdkEvent* event = gtk_get_current_event()) {
    if (gdk_event_get_root_coords(event, &x, &y)) {
      click.x = static_cast<std::int32_t>(x * scale);
      click.y = static_cast<std::int32_t>(y * scale);
    }
    // gtk_get_current_event returns a copy, which is freed here.
    gdk_event_free(event);
  }
  self->clicked(self->data, click);
}

void activate_cb(GtkStatusIcon* icon, gpointer indicator) {
  auto* self = status_of(static_cast<AppIndicator*>(indicator));
  const guint32 time = gtk_get_current_event_time();
  report(self, icon, TrayClick::Button::Left);
  // A left click opens the menu only when asked to; popup_menu_cb always opens it for a right
  // click.
  if (self->menu_on_left_click) show_menu(icon, static_cast<AppIndicator*>(indicator), 1, time);
}

void popup_menu_cb(GtkStatusIcon* icon, guint button, guint time, gpointer indicator) {
  report(status_of(static_cast<AppIndicator*>(indicator)), icon, TrayClick::Button::Right);
  show_menu(icon, static_cast<AppIndicator*>(indicator), button, time);
}

void show_indicator(GtkStatusIcon* icon, AppIndicator* indicator) {
  const char* picture = app_indicator_get_icon(indicator);
  // An absolute path is loaded as a file, as Tray's picture files are; anything else is treated as
  // a theme icon name.
  if (picture != nullptr && g_path_is_absolute(picture)) {
    gtk_status_icon_set_from_file(icon, picture);
  } else {
    gtk_status_icon_set_from_icon_name(icon, picture);
  }
  if (const char* title = app_indicator_get_title(indicator)) {
    gtk_status_icon_set_title(icon, title);
    gtk_status_icon_set_tooltip_text(icon, title);
  }
  // A passive indicator hides the icon; any other status shows it.
  gtk_status_icon_set_visible(icon, app_indicator_get_status(indicator) != APP_INDICATOR_STATUS_PASSIVE);
}

GtkStatusIcon* fallback(AppIndicator* indicator) {
  GtkStatusIcon* icon = gtk_status_icon_new();
  show_indicator(icon, indicator);
  g_signal_connect(icon, "activate", G_CALLBACK(activate_cb), indicator);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(popup_menu_cb), indicator);
  if (auto* self = status_of(indicator)) self->icon = icon;
  return icon;
}

void unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
  if (auto* self = status_of(indicator); self != nullptr && self->icon == icon) self->icon = nullptr;
  // Disconnects the activate and popup-menu handlers, which were connected with the indicator as
  // their data.
  g_signal_handlers_disconnect_by_data(icon, indicator);
  gtk_status_icon_set_visible(icon, FALSE);
  g_object_unref(icon);
}

G_GNUC_END_IGNORE_DEPRECATIONS

void status_indicator_class_init(StatusIndicatorClass* type) {
  // These hooks replace the parent class's, so the library's own fallback is never used for this
  // type.
  type->parent_class.fallback = fallback;
  type->parent_class.unfallback = unfallback;
}

void status_indicator_init(StatusIndicator* self) {
  self->icon = nullptr;
  // By default a left click opens the menu as well as reporting the click.
  self->menu_on_left_click = TRUE;
  self->clicked = nullptr;
  self->data = nullptr;
}

}  // namespace

AppIndicator* new_status_indicator(const char* id, const char* icon) {
  return APP_INDICATOR(g_object_new(status_indicator_get_type(), "id", id, "category", "ApplicationStatus",
                                    "icon-name", icon, nullptr));
}

void set_click_handler(AppIndicator* indicator, IndicatorClickHandler handler, void* data) {
  if (auto* self = status_of(indicator)) {
    self->clicked = handler;
    self->data = data;
  }
}

void set_menu_on_left_click(AppIndicator* indicator, bool on) {
  if (auto* self = status_of(indicator)) self->menu_on_left_click = on ? TRUE : FALSE;
}

// Does nothing while a StatusNotifier host shows the indicator, because there is no XEmbed icon
// then.
void refresh_fallback(AppIndicator* indicator) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (auto* self = status_of(indicator); self != nullptr && self->icon != nullptr)
    show_indicator(self->icon, indicator);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

}  // namespace fw::gtk
