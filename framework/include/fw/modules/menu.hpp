#pragma once
// The framework's `menu` module ("plugin:menu|CMD"): pages make menu nodes of every kind and hold
// them by resource id, edit them, pop a menu up over a window, set one as a window's menu bar, and
// hear their items chosen through their handlers.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::menu {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::menu
