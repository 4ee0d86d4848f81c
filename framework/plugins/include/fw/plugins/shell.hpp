#pragma once
// The link-opening plugin: "plugin:shell|open" opens an allowed target with the system's default
// handler; its page script sends "_blank" links there.
#include <functional>
#include <memory>
#include <string>

#include "fw/plugin.hpp"

namespace fw::plugins::shell {

// Hands one target, as one value, to the system's default handler for its scheme.
using Opener = std::function<Result<void>(const std::string& target)>;

// The system's opener (GIO's default application for the URI's scheme).
Result<void> open_with_default_handler(const std::string& target);

// `opener` replaces the system's one (tests record what would have been opened).
std::unique_ptr<Plugin> init(Opener opener = {});

}  // namespace fw::plugins::shell
