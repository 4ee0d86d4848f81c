#pragma once
// A window that a page creates: its options under the window settings' own keys, read into the same
// descriptor as a configured window's, and built under the same rules (the label rule, "a window with
// label `L` already exists", the window-state plugin's handling).
#include "fw/invoke.hpp"
#include "fw/settings.hpp"

namespace fw::modules {

// Reads the argument `options`. A relative `url` is resolved against the calling page's address, so
// that it keeps the page's origin; an absolute one must be http or https. Sizes and positions must be
// finite; sizes are bounded to what a window can take.
[[nodiscard]] Result<WindowDescriptor> window_options(const Invoke& call);

// window_options, then the window itself; answers null.
[[nodiscard]] Result<Json> create_window(const Invoke& call);

}  // namespace fw::modules
