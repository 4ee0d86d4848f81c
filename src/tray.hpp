#pragma once
// The program's one tray icon: its menu, built by the setup step, and the handler of its items.
#include "fw/app.hpp"
#include "fw/tray.hpp"

namespace brenvo {

// The setup step: menu items quit, dashboard, zenth_studio; the menu in display order; the tray
// icon; then the start-up log record. The first failing step's error ends it.
fw::Result<void> setup_tray(fw::AppHandle& app);

// dashboard: focus `main`; zenth_studio: open the studio window; quit: exit with code 0. Failures
// are dropped; any other id is ignored.
void handle_tray_menu_event(fw::AppHandle& app, const fw::MenuEvent& event);

}  // namespace brenvo
