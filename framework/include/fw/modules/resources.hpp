#pragma once
// The framework's `resources` module ("plugin:resources|CMD"): `close` frees a page's resource by id.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::resources {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::resources
