#pragma once
// The scoped file-access plugin: file commands limited to the global scope of "fs".
#include <memory>

#include "fw/plugin.hpp"

namespace fw::plugins::fs {

// The scope's path variables are resolved by the application's path resolver (AppHandle::paths).
std::unique_ptr<Plugin> init();

}  // namespace fw::plugins::fs
