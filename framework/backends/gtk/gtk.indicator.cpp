#include "gtk.indicator.hpp"

#include <gtk/gtk.h>

namespace fw::gtk {
namespace {

struct StatusIndicator {
  AppIndicator parent;
};
struct StatusIndicatorClass {
  AppIndicatorClass parent_class;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GtkStatusIcon is the XEmbed tray's only GTK 3 interface

void show_menu(GtkStatusIcon* icon, AppIndicator* indicator, guint button, guint32 time) {
  GtkMenu* menu = app_indicator_get_menu(indicator);
  if (menu != nullptr) gtk_menu_popup(menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
}

void activate_cb(GtkStatusIcon* icon, gpointer indicator) {
  show_menu(icon, static_cast<AppIndicator*>(indicator), 1, gtk_get_current_event_time());
}

void popup_menu_cb(GtkStatusIcon* icon, guint button, guint time, gpointer indicator) {
  show_menu(icon, static_cast<AppIndicator*>(indicator), button, time);
}

GtkStatusIcon* fallback(AppIndicator* indicator) {
  GtkStatusIcon* icon = gtk_status_icon_new();
  const char* picture = app_indicator_get_icon(indicator);
  if (picture != nullptr && g_path_is_absolute(picture)) {
    gtk_status_icon_set_from_file(icon, picture);
  } else {
    gtk_status_icon_set_from_icon_name(icon, picture);
  }
  if (const char* title = app_indicator_get_title(indicator)) {
    gtk_status_icon_set_title(icon, title);
    gtk_status_icon_set_tooltip_text(icon, title);
  }
  g_signal_connect(icon, "activate", G_CALLBACK(activate_cb), indicator);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(popup_menu_cb), indicator);
  gtk_status_icon_set_visible(icon, app_indicator_get_status(indicator) != APP_INDICATOR_STATUS_PASSIVE);
  return icon;
}

void unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
  g_signal_handlers_disconnect_by_data(icon, indicator);
  gtk_status_icon_set_visible(icon, FALSE);
  g_object_unref(icon);
}

G_GNUC_END_IGNORE_DEPRECATIONS

G_DEFINE_TYPE(StatusIndicator, status_indicator, APP_INDICATOR_TYPE)

void status_indicator_class_init(StatusIndicatorClass* type) {
  type->parent_class.fallback = fallback;
  type->parent_class.unfallback = unfallback;
}

void status_indicator_init(StatusIndicator*) {}

}  // namespace

AppIndicator* new_status_indicator(const char* id, const char* icon) {
  return APP_INDICATOR(g_object_new(status_indicator_get_type(), "id", id, "category", "ApplicationStatus",
                                    "icon-name", icon, nullptr));
}

}  // namespace fw::gtk
