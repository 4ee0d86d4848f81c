#pragma once
// The scoped file-access plugin: file commands limited to the global scope of "fs".
#include <memory>

#include "fw/plugin.hpp"

namespace fw::plugins::fs {
std::unique_ptr<Plugin> init();
}
