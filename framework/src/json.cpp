/*
 * Parses request JSON within a byte limit and a nesting limit, turning every parse failure into an
 * Error rather than an exception. It also writes JSON compactly and names a value's JSON type in
 * words for error messages.
 */
#include "fw/json.hpp"

#include <string>

namespace fw {
namespace {

// Thrown only by the depth callback, so the catch below can tell a depth stop from a syntax error.
struct TooDeep {};

}  // namespace

Result<Json> parse_json_limited(std::string_view text, JsonLimits limits) {
  if (text.size() > limits.max_bytes)
    return fail(ErrorKind::Other, "request too large: " + std::to_string(text.size()) + " bytes (limit " +
                                      std::to_string(limits.max_bytes) + ")");
  // The parser itself keeps its nesting on the heap; the callback stops it at the first container
  // that would go deeper than the limit, before that container is built.
  const auto max_depth = limits.max_depth;
  // Depth is counted before the new container opens: with a limit of 2, "[[1]]" parses while
  // "[[[1]]]" stops at its third bracket, and a limit of 0 refuses any object or array but still
  // accepts a bare scalar.
  const Json::parser_callback_t stop_too_deep = [max_depth](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && static_cast<std::size_t>(depth) >= max_depth) throw TooDeep{};
    return true;
  };
  try {
    return Json::parse(text.begin(), text.end(), stop_too_deep);
  } catch (const TooDeep&) {
    return fail(ErrorKind::Other, "request nested too deeply (limit " + std::to_string(limits.max_depth) + ")");
  } catch (const Json::parse_error& error) {
    return fail(ErrorKind::Other, "the request is not valid JSON: parse error at byte " + std::to_string(error.byte));
  } catch (const Json::out_of_range&) {
    return fail(ErrorKind::Other, "the request is not valid JSON: parse error: a number out of range");
  }
}

// Compact output with non-ASCII kept as UTF-8; invalid UTF-8 in strings is replaced with U+FFFD
// instead of throwing.
std::string write_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string_view json_type_words(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::binary: return "binary data";
    case Json::value_t::discarded: return "nothing";
    // Integer, unsigned and floating values all fall here.
    default: return "a number";
  }
}

}  // namespace fw
