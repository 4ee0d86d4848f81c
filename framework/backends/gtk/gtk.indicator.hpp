#pragma once
// The tray's AppIndicator, with a fallback of our own where no StatusNotifier host runs: a
// GtkStatusIcon in the XEmbed tray that shows the indicator's icon, title and menu. Ayatana's own
// fallback names the status icon (gtk_status_icon_set_name) after its tray window is realized,
// which makes GTK unrealize and map that window again, and GDK then thaws updates of a window that
// were never frozen (a Gdk-CRITICAL at every start with an XEmbed tray). Ours leaves the window
// its program name and class, reports clicks on the icon, and opens the menu on a left click only
// when asked to (a right click always opens it).
#include <libayatana-appindicator/app-indicator.h>

#include "fw/runtime.hpp"

namespace fw::gtk {

using IndicatorClickHandler = void (*)(void* data, const TrayClick& click);

// As app_indicator_new(id, icon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS).
AppIndicator* new_status_indicator(const char* id, const char* icon);

// Who hears clicks on the XEmbed icon; a StatusNotifier host shows the menu for every click.
void set_click_handler(AppIndicator* indicator, IndicatorClickHandler handler, void* data);
void set_menu_on_left_click(AppIndicator* indicator, bool on);

// Shows the indicator's icon, title and status in its XEmbed icon, when it has one now.
void refresh_fallback(AppIndicator* indicator);

}  // namespace fw::gtk
