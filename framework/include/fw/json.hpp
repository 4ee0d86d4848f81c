#pragma once
// The JSON reader and writer. nlohmann::json keeps object keys in byte order, which is the order of
// every map of the application context.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fw/error.hpp"

namespace fw {

using Json = nlohmann::json;

struct JsonLimits {
  std::size_t max_bytes = 16u << 20;  // 16 MiB
  std::size_t max_depth = 128;
};

// Parses untrusted text, refusing a text over either limit before anything too large or too deep is
// built, so that a nested value can never exhaust the stack when it is later copied or written.
Result<Json> parse_json_limited(std::string_view text, JsonLimits limits = {});

// The compact text of a value; a string that is not valid UTF-8 is written with U+FFFD in place of
// its bad bytes, so that the text always is.
std::string write_json(const Json& value);

// The JSON type of a value in the words of our messages ("a string", "a number", "null" ...).
std::string_view json_type_words(const Json& value);

}  // namespace fw
