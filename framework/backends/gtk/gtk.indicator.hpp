#pragma once
// The tray's AppIndicator, with a fallback of our own where no StatusNotifier host runs: a
// GtkStatusIcon in the XEmbed tray that shows the indicator's icon, title and menu. Ayatana's own
// fallback names the status icon (gtk_status_icon_set_name) after its tray window is realized,
// which makes GTK unrealize and map that window again, and GDK then thaws updates of a window that
// were never frozen (a Gdk-CRITICAL at every start with an XEmbed tray). Ours leaves the window
// its program name and class.
#include <libayatana-appindicator/app-indicator.h>

namespace fw::gtk {

// As app_indicator_new(id, icon, APP_INDICATOR_CATEGORY_APPLICATION_STATUS).
AppIndicator* new_status_indicator(const char* id, const char* icon);

}  // namespace fw::gtk
