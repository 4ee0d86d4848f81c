#pragma once
// The framework's `path` module ("plugin:path|CMD"): the base directories through the same path
// resolver as the file scope's path variables, and POSIX path arithmetic on text.
#include <memory>
#include <optional>

#include "fw/paths.hpp"
#include "fw/plugin.hpp"

namespace fw::modules::path {

// `resolver` replaces the system's path resolver (tests point the folders at fixed places); by
// default the resolver is the system's, for the application's identifier, as the file scope's.
std::unique_ptr<Plugin> init(std::optional<PathResolver> resolver = std::nullopt);

}  // namespace fw::modules::path
