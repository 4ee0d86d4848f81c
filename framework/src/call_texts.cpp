/*
 * Builds the fixed texts the call road reports by joining literal pieces with the given names. For
 * example, not_allowed_by_acl("greet") gives "Command greet not allowed by ACL".
 */
#include "fw/call_texts.hpp"

namespace fw::texts {
namespace {

// Appends the parts in order with nothing between them.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (auto part : parts) text += part;
  return text;
}

}  // namespace

std::string command_not_found(std::string_view command) { return join({"Command ", command, " not found"}); }

std::string not_allowed_by_acl(std::string_view command) {
  return join({"Command ", command, " not allowed by ACL"});
}

std::string invalid_page_call(std::string_view detail) { return join({"invalid page call: ", detail}); }

// Unlike the others, this returns a whole Error of kind Other, not just a string.
Error invalid_args(std::string_view key, std::string_view command, std::string_view detail) {
  return Error{ErrorKind::Other, join({"invalid args `", key, "` for command `", command, "`: ", detail})};
}

std::string missing_required_key(std::string_view command, std::string_view key) {
  return join({"command ", command, " missing required key ", key});
}

std::string bytes_payload(std::string_view command, std::string_view key) {
  // For a command expecting key "path", this gives "command X expected a value for key path but
  // the IPC call used a bytes payload".
  return join({"command ", command, " expected a value for key ", key, " but the IPC call used a bytes payload"});
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return join({"invalid type: ", found, ", expected ", expected});
}

}  // namespace fw::texts
