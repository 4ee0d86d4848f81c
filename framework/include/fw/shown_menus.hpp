#pragma once
// The menus that windows show (a menu bar, a pop-up) beside the tray icons' menus, and showing them
// again after their nodes changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "fw/error.hpp"
#include "fw/menu.hpp"
#include "fw/page_ref.hpp"

namespace fw {

class AppHandle;

// Shows `root` (a Menu) as the window's menu bar, or no bar for null. A menu that a page sets (its
// `owner`) goes when that page goes.
Result<void> set_window_menu(const AppHandle& app, std::string_view window, std::shared_ptr<MenuNode> root,
                             std::optional<PageRef> owner = std::nullopt);
// Pops `root` (a Menu or a Submenu) up over the window at (x, y), physical pixels from the web view's
// top left corner, or at the pointer.
Result<void> popup_menu(const AppHandle& app, std::string_view window, std::shared_ptr<MenuNode> root,
                        std::optional<std::pair<std::int32_t, std::int32_t>> at,
                        std::optional<PageRef> owner = std::nullopt);
// Hands every shown menu whose nodes changed to the backend again.
void refresh_menus(const AppHandle& app);

}  // namespace fw
