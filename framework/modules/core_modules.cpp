/*
 * Builds the framework's own modules in a fixed order, then drops each one whose name a registered
 * plugin already takes, so that plugin serves the name instead.
 */
#include "core_modules.hpp"

#include <algorithm>

#include "fw/modules/app.hpp"
#include "fw/modules/event.hpp"
#include "fw/modules/image.hpp"
#include "fw/modules/menu.hpp"
#include "fw/modules/path.hpp"
#include "fw/modules/webview.hpp"
#include "fw/modules/window.hpp"
#include "fw/modules/resources.hpp"
#include "fw/modules/tray.hpp"

namespace fw::modules {

// The result holds only the remaining core modules; the registered plugins themselves are not
// added to it.
Plugins core_modules(const Plugins& registered) {
  Plugins modules;
  modules.push_back(app::init());
  modules.push_back(path::init());
  modules.push_back(window::init());
  modules.push_back(webview::init());
  modules.push_back(event::init());
  modules.push_back(resources::init());
  modules.push_back(image::init());
  modules.push_back(menu::init());
  modules.push_back(tray::init());
  std::erase_if(modules, [&](const auto& module) {
    return std::any_of(registered.begin(), registered.end(),
                       [&](const auto& plugin) { return plugin->name() == module->name(); });
  });
  return modules;
}

}  // namespace fw::modules
