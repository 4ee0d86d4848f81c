#pragma once
// The framework's `path` module ("plugin:path|CMD"): the base directories through the same path
// resolver as the file scope's path variables, and POSIX path arithmetic on text.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::path {

// The folders come from the application's path resolver (AppHandle::paths), as the file scope's.
std::unique_ptr<Plugin> init();

}  // namespace fw::modules::path
