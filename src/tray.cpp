/*
 * Builds the tray menu and icon at setup and reacts to its items. dashboard focuses the main
 * window, zenth_studio opens a studio window on the /zenth page, and quit exits the event loop
 * with code 0.
 */
#include "tray.hpp"

#include <string>

#include "fw/log.hpp"
#include "fw/window.hpp"
#include "pages.hpp"
#include "shell_constants.hpp"

namespace brenvo {

fw::Result<void> setup_tray(fw::AppHandle& app) {
  auto quit = fw::MenuItem::with_id(app, "quit", "Quit Brenvo", true, std::nullopt);
  if (!quit) return std::unexpected(quit.error());
  auto dashboard = fw::MenuItem::with_id(app, "dashboard", "Open Dashboard", true, std::nullopt);
  if (!dashboard) return std::unexpected(dashboard.error());
  auto studio = fw::MenuItem::with_id(app, "zenth_studio", "Open Zenth Studio", true, std::nullopt);
  if (!studio) return std::unexpected(studio.error());

  // The list order is the display order, so quit comes last even though it is created first.
  auto menu = fw::Menu::with_items(app, {&*dashboard, &*studio, &*quit});
  if (!menu) return std::unexpected(menu.error());

  fw::TrayIconBuilder tray;
  // The icon is optional: without a tray image in the context, the tray gets only its tooltip,
  // menu and handler.
  if (const auto& image = app.context().trayImage) tray.icon(*image);
  tray.tooltip(std::string(product_name))
      .menu(*menu)
      .show_menu_on_left_click(true)
      .on_menu_event(&handle_tray_menu_event);
  if (auto built = tray.build(app); !built) return std::unexpected(built.error());

  if (fw::log::enabled(fw::log::Level::Info))
    fw::log::write(fw::log::Level::Info, log_target, "Brenvo Desktop started");
  return {};
}

namespace {

void open_studio_from_tray(const fw::AppHandle& app) {
  auto page = page_url("/zenth");
  // When the page URL cannot be formed, the click does nothing.
  if (!page) return;
  // No lookup first: a studio window already open makes the creation fail, which is dropped.
  (void)fw::WindowBuilder(app, "zenth_studio", external_page(std::move(*page)))
      .title("Brenvo Zenth Studio")
      .inner_size(1400.0, 900.0)
      .center()
      .build();
}

}  // namespace

void handle_tray_menu_event(fw::AppHandle& app, const fw::MenuEvent& event) {
  if (event.id == "dashboard") {
    // A missing main window is ignored, and so is a failed focus request.
    if (auto main = app.get_window("main")) (void)main->set_focus();
  } else if (event.id == "zenth_studio") {
    open_studio_from_tray(app);
  } else if (event.id == "quit") {
    app.exit(0);
  }
}

}  // namespace brenvo
