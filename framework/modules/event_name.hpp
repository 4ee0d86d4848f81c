#pragma once
// The rule for the names of events that pages listen to: not empty, and only the characters of a
// window label.
#include <string_view>

#include "fw/error.hpp"

namespace fw::modules {

inline constexpr std::string_view event_name_rule_text =
    "Event names must not be empty and must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

[[nodiscard]] Result<void> check_event_name(std::string_view name);

}  // namespace fw::modules
