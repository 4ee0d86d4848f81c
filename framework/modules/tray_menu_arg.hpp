#pragma once
// The menu that a tray command's argument names: a Menu or Submenu node of the calling page, written
// [rid, kind] as the page API writes a node.
#include <memory>

#include "fw/invoke.hpp"
#include "fw/menu.hpp"

namespace fw::modules {

[[nodiscard]] Result<std::shared_ptr<MenuNode>> tray_menu_arg(const Invoke& call, std::string_view key,
                                                              const Json& value);

}  // namespace fw::modules
