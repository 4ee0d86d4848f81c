#pragma once
// The five page-side API scripts, embedded at build time, in the order of injection: the core page
// API first, since the other four extend the object it defines.
#include <string_view>

namespace brenvo::scripts {
extern const std::string_view core;
extern const std::string_view dialog;
extern const std::string_view fs;
extern const std::string_view shell;
extern const std::string_view window_state;
}  // namespace brenvo::scripts
