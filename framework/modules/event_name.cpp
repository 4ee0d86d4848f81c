/*
 * Checks event names against the window labels' characters without their length bound, and refuses
 * the empty name.
 */
#include "event_name.hpp"

#include "fw/window.hpp"

namespace fw::modules {

Result<void> check_event_name(std::string_view name) {
  if (name.empty() || !is_valid_window_label(name))
    return fail(ErrorKind::Other, std::string(event_name_rule_text));
  return {};
}

}  // namespace fw::modules
