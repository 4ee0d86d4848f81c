#pragma once
// The framework's own modules, which every application serves beside its plugins.
#include <memory>
#include <vector>

#include "fw/plugin.hpp"

namespace fw::modules {

// The core modules, less those whose name a plugin of `registered` already takes.
using Plugins = std::vector<std::unique_ptr<Plugin>>;
[[nodiscard]] Plugins core_modules(const Plugins& registered);

}  // namespace fw::modules
