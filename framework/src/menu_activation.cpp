// What choosing a menu entry does, and showing the menus again once they changed.
#include "fw/shown_menus.hpp"

#include "app_state.hpp"
#include "fw/json.hpp"
#include "fw/wire.hpp"

namespace fw {
namespace {

// What a predefined item does in the window that showed it (or, from a tray, the first window).
void perform(AppState& state, PredefinedItem item, const MenuEntry* about, NativeWindow* window) {
  // Quit is handled before the window check, so it works even when no target window exists.
  if (item == PredefinedItem::Quit) {
    state.request_exit(0);
    return;
  }
  if (window == nullptr) return;
  switch (item) {
    case PredefinedItem::Copy:
    case PredefinedItem::Cut:
    case PredefinedItem::Paste:
    case PredefinedItem::SelectAll:
    case PredefinedItem::Undo:
    case PredefinedItem::Redo:
      window->edit(item);
      break;
    case PredefinedItem::Minimize:
      window->set_minimized(true);
      break;
    case PredefinedItem::Maximize:
      // Maximize and Fullscreen toggle by reading the window's current state and setting the
      // opposite.
      window->set_maximized(!window->facts().maximized);
      break;
    case PredefinedItem::Fullscreen:
      window->set_fullscreen(!window->facts().fullscreen);
      break;
    case PredefinedItem::CloseWindow:
      window->close();
      break;
    case PredefinedItem::About: {
      // Metadata set on the entry wins. Only a missing name or version is filled from the app's
      // settings.
      AboutMetadata metadata = about && about->about ? *about->about : AboutMetadata{};
      if (!metadata.name) metadata.name = state.context.settings.appName;
      if (!metadata.version) metadata.version = state.context.settings.appVersion;
      window->show_about(metadata);
      break;
    }
    default:  // no meaning on this desktop
      break;
  }
}

}  // namespace

// Tray choices go through the tray registry rather than the shown-menu maps. The function returns
// whether or not the key is found.
void AppState::on_menu_activated(const MenuActivation& activation) {
  if (!activation.tray.empty()) {
    // The choice holds the node while its handler runs, whatever the handler does to the icon.
    if (auto choice = trays->menu_choice(activation.tray, activation.key))
      activate_menu_node(*choice->node, choice->fallback, activation.window);
    return;
  }
  // The window's menu bar is searched before its popup, and the first root holding the key wins.
  // If neither holds it, the activation is ignored.
  for (auto* shown : {&menu_bars, &popups}) {
    auto it = shown->find(activation.window);
    if (it == shown->end()) continue;
    if (auto node = it->second.root->find_key(activation.key)) {
      activate_menu_node(*node, nullptr, activation.window);
      return;
    }
  }
}

void AppState::activate_menu_node(MenuNode& node, MenuEventHandler fallback, std::string_view window) {
  // For Check nodes, refresh_menus runs right after activated() so every shown copy of the menus
  // is re-snapshotted.
  node.activated();
  if (node.kind() == MenuKind::Check) refresh_menus();
  if (node.kind() == MenuKind::Predefined) {
    // With no window label, as from a tray, the target is the first label in window_order, or null
    // when none is open. Then perform can still act on Quit.
    NativeWindow* target = window.empty() ? (window_order.empty() ? nullptr : find_window(window_order.front()))
                                          : find_window(window);
    // A local copy gives perform an entry pointer that stays valid for the whole call.
    const MenuEntry entry = node.entry();
    perform(*this, node.predefined(), &entry, target);
    return;
  }
  const MenuHandler& handler = node.handler();
  // Precedence: a page handler pushes the node id as JSON to its page's callback. Otherwise the
  // node's own native handler runs, and if there is none, the fallback passed in, such as the
  // tray's handler. With neither, nothing happens.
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

// Trays first, then every menu bar and popup. A menu is pushed only when its new snapshot differs
// from the last one shown. For a window that is gone, the stored snapshot is left as it was.
void AppState::refresh_menus() {
  trays->refresh_menus();
  for (auto* shown : {&menu_bars, &popups}) {
    for (auto& [label, menu] : *shown) {
      NativeWindow* window = find_window(label);
      MenuSnapshot now = menu.root->snapshot();
      if (window == nullptr || now == menu.shown) continue;
      if (shown == &menu_bars) {
        window->set_menu_bar(now);
      } else {
        window->update_popup(now);
      }
      // Records what the window now shows, so the next refresh compares against it.
      menu.shown = std::move(now);
    }
  }
}

}  // namespace fw

namespace fw {

// Fails when the window is unknown. A null root removes the window's menu bar. Otherwise the
// snapshot is shown and replaces any earlier record for that label.
Result<void> set_window_menu(const AppHandle& app, std::string_view window, std::shared_ptr<MenuNode> root,
                             std::optional<PageRef> owner) {
  AppState& state = *app.state();
  NativeWindow* native = state.find_window(window);
  if (native == nullptr) return fail(ErrorKind::Other, "window `" + std::string(window) + "` not found");
  if (!root) {
    state.menu_bars.erase(std::string(window));
    native->set_menu_bar(std::nullopt);
    return {};
  }
  MenuSnapshot shown = root->snapshot();
  native->set_menu_bar(shown);
  state.menu_bars.insert_or_assign(std::string(window),
                                   AppState::ShownMenu{std::move(root), std::move(shown), std::move(owner)});
  return {};
}

Result<void> popup_menu(const AppHandle& app, std::string_view window, std::shared_ptr<MenuNode> root,
                        std::optional<std::pair<std::int32_t, std::int32_t>> at, std::optional<PageRef> owner) {
  AppState& state = *app.state();
  NativeWindow* native = state.find_window(window);
  if (native == nullptr) return fail(ErrorKind::Other, "window `" + std::string(window) + "` not found");
  MenuSnapshot shown = root->snapshot();
  // The new popup's record replaces any earlier popup record of the same window.
  native->popup_menu(shown, at);
  state.popups.insert_or_assign(std::string(window),
                                AppState::ShownMenu{std::move(root), std::move(shown), std::move(owner)});
  return {};
}

void refresh_menus(const AppHandle& app) { app.state()->refresh_menus(); }

// Only menus with an owner on this web view are dropped. Without current_page all of them go. With
// current_page 5, a menu owned by page 4 is dropped and one owned by page 5 stays.
void AppState::drop_page_menus(std::string_view webview, std::optional<std::uint64_t> current_page) {
  const auto gone = [&](const ShownMenu& menu) {
    return menu.owner && menu.owner->webview == webview && (!current_page || menu.owner->page < *current_page);
  };
  for (auto it = menu_bars.begin(); it != menu_bars.end();) {
    if (!gone(it->second)) {
      ++it;
      continue;
    }
    // The native menu bar is cleared only if the window still exists. The record is erased either
    // way.
    if (NativeWindow* window = find_window(it->first)) window->set_menu_bar(std::nullopt);
    it = menu_bars.erase(it);
  }
  for (auto it = popups.begin(); it != popups.end();) {
    if (!gone(it->second)) {
      ++it;
      continue;
    }
    if (NativeWindow* window = find_window(it->first)) window->update_popup({});
    it = popups.erase(it);
  }
}

}  // namespace fw
