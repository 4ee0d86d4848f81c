#pragma once
// The page commands that open windows: each looks for a window with its label first and brings it
// forward, and opens it otherwise.
#include <string_view>

#include "fw/app.hpp"
#include "fw/error.hpp"

namespace brenvo {

// A window on BASE_URL + route (the route must begin with "/" and stay on BASE_URL's origin),
// centred and resizable.
fw::Result<void> open_window(const fw::AppHandle& app, std::string_view label, std::string_view title,
                             std::string_view route, double width, double height);

// The studio window of a session, `zenth_` + short id, centred.
fw::Result<void> open_zenth_studio(const fw::AppHandle& app, std::string_view session_id);

// The three session windows in order; a failed focus is dropped, the first failed creation stops.
fw::Result<void> open_multi_display(const fw::AppHandle& app, std::string_view session_id);

}  // namespace brenvo
