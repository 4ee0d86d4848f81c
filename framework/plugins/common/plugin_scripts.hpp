#pragma once
// The plugins' page scripts, embedded at build time.
#include <string_view>

namespace fw::plugins::scripts {
extern const std::string_view link_click;
extern const std::string_view alert_confirm;
}  // namespace fw::plugins::scripts
