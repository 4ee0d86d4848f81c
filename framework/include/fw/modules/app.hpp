#pragma once
// The framework's `app` module ("plugin:app|CMD"): the application's identity from its settings and
// package descriptor, the framework's version, and page-scoped application-event listeners.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::app {

// The most listeners that one page may hold at a time.
inline constexpr std::size_t max_listeners_per_page = 256;

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::app
