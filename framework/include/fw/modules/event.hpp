#pragma once
// The framework's `event` module ("plugin:event|CMD"): pages listen to events by name, optionally for
// one window's label, and emit them to all windows or to one; listeners hear {event, id, payload}.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::event {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::event
