#pragma once
// The scoped file-access plugin: file commands limited to the global scope of "fs".
#include <memory>
#include <optional>

#include "fw/paths.hpp"
#include "fw/plugin.hpp"

namespace fw::plugins::fs {

// `resolver` replaces the system's path resolver (tests point the path variables at a temporary
// home); by default the resolver is the system's, for the application's identifier.
std::unique_ptr<Plugin> init(std::optional<PathResolver> resolver = std::nullopt);

}  // namespace fw::plugins::fs
