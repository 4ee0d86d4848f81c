#pragma once
// The framework's `window` module ("plugin:window|CMD"): reads and changes the program's windows and
// reads the desktop's monitors, in the page API's physical and logical pixels, and creates windows
// from page options.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::window {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::window
