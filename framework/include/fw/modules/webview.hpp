#pragma once
// The framework's `webview` module ("plugin:webview|CMD"): the web views (one per window, under the
// window's label), their place and size, web-view windows, and WebKit's inspector where the build
// has it.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::webview {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::webview
