#pragma once
// The fixed texts with which the framework answers page calls, written in one place.
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw::texts {

// "Command {} not found"
std::string command_not_found(std::string_view command);
// "Command {} not allowed by ACL"
std::string not_allowed_by_acl(std::string_view command);
// "invalid page call: {}", for a request that cannot be read
std::string invalid_page_call(std::string_view detail);

// The error "invalid args `{key}` for command `{command}`: {detail}".
Error invalid_args(std::string_view key, std::string_view command, std::string_view detail);
// Details of invalid_args:
// "command {} missing required key {}"
std::string missing_required_key(std::string_view command, std::string_view key);
// "command {} expected a value for key {} but the IPC call used a bytes payload"
std::string bytes_payload(std::string_view command, std::string_view key);
// "invalid type: {found}, expected {expected}", as in "invalid type: null, expected a string"
std::string invalid_type(std::string_view found, std::string_view expected);

}  // namespace fw::texts
