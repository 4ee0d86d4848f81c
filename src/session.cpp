/*
 * Derives a session's window labels from the first eight bytes of its id and its pages from the
 * whole id. It also checks that the eight-byte cut does not split a UTF-8 character.
 */
#include "session.hpp"

#include "pages.hpp"
#include "shell_constants.hpp"

namespace brenvo {

namespace {
constexpr std::size_t short_id_bytes = 8;
}

// substr clamps the count, so a three-byte id comes back whole.
std::string_view short_session_id(std::string_view session_id) { return session_id.substr(0, short_id_bytes); }

fw::Result<void> check_session_id_cut(std::string_view session_id) {
  // One byte's test on text not yet known to be UTF-8, which GLib's functions want: a continuation byte.
  if (session_id.size() > short_id_bytes && (static_cast<unsigned char>(session_id[short_id_bytes]) & 0xC0) == 0x80)
    return fw::fail(fw::ErrorKind::Other,
                    "session id must not have a multi-byte character across its first eight bytes");
  return {};
}

// Example: for id "abcdefghij" the labels are map_abcdefgh, charts_abcdefgh and laps_abcdefgh.
// Each url is the session page plus its own view parameter.
std::array<WindowRequest, 3> session_window_requests(std::string_view session_id) {
  const std::string page = std::string(base_url) + session_route(session_id);
  const std::string short_id(short_session_id(session_id));
  return {{
      {"map_" + short_id, "Track Map", page + "&view=map", 800.0, 600.0},
      {"charts_" + short_id, "Telemetry Charts", page + "&view=charts", 1000.0, 600.0},
      {"laps_" + short_id, "Lap Analysis", page + "&view=laps", 600.0, 800.0},
  }};
}

}  // namespace brenvo
