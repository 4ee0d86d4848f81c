#pragma once
// The handler of the page commands that are the program's own.
#include "fw/invoke.hpp"

namespace brenvo {

// Claims open_window, open_zenth_studio, open_multi_display and get_platform_info (exact names),
// reads their arguments in order and answers; returns false for every other name.
bool dispatch_command(fw::Invoke& call);

}  // namespace brenvo
