#pragma once
// A session's windows: labels from the first eight bytes of its id, pages from the whole id.
#include <array>
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace brenvo {

// The first eight bytes of the id, or the whole id when it is shorter.
std::string_view short_session_id(std::string_view session_id);

// Fails when the eight-byte cut would fall inside a UTF-8 character (the ninth byte is a
// continuation byte).
fw::Result<void> check_session_id_cut(std::string_view session_id);

// One session window to open or focus.
struct WindowRequest {
  std::string label;
  std::string title;
  std::string url;
  double width;
  double height;
  bool operator==(const WindowRequest&) const = default;
};

// The track-map, telemetry-charts and lap-analysis windows of a session, in that order.
std::array<WindowRequest, 3> session_window_requests(std::string_view session_id);

}  // namespace brenvo
