// What choosing a menu entry does, and showing the menus again once they changed.
#include "app_state.hpp"
#include "fw/json.hpp"
#include "fw/wire.hpp"

namespace fw {

void AppState::on_menu_activated(const MenuActivation& activation) {
  if (activation.tray.empty()) return;
  for (auto& tray : trays) {
    if (tray.id != activation.tray || !tray.menu) continue;
    if (auto node = tray.menu->find_key(activation.key)) activate_menu_node(*node, tray.handler, activation.window);
    return;
  }
}

void AppState::activate_menu_node(MenuNode& node, MenuEventHandler fallback, std::string_view window) {
  (void)window;
  node.activated();
  if (node.kind() == MenuKind::Check) refresh_menus();
  if (node.kind() == MenuKind::Predefined) {
    if (node.predefined() == PredefinedItem::Quit) request_exit(0);
    return;
  }
  const MenuHandler& handler = node.handler();
  if (const auto* page = std::get_if<PageMenuHandler>(&handler)) {
    backend->push(page->page.webview, page->page.page, wire::push_text(page->callback, write_json(Json(node.id()))));
    return;
  }
  MenuEventHandler native = std::holds_alternative<MenuEventHandler>(handler) ? std::get<MenuEventHandler>(handler)
                                                                              : fallback;
  if (native == nullptr) return;
  auto app = handle();
  native(app, MenuEvent{node.id()});
}

void AppState::refresh_menus() {
  for (auto& tray : trays) {
    if (!tray.menu) continue;
    MenuSnapshot now = tray.menu->snapshot();
    if (now == tray.shown) continue;
    tray.native->set_menu(now);
    tray.shown = std::move(now);
  }
}

}  // namespace fw
