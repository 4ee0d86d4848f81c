#pragma once
// The framework's `tray` module ("plugin:tray|CMD"): pages make further tray icons, reach any icon by
// its id (the program's own among them), and change what an icon shows. An icon that a page made ends
// with that page; a handle that `get_by_id` gave ends with its page, and the icon stays.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::tray {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::tray
