#pragma once
// The JSON reader and writer. nlohmann::json keeps object keys in byte order, which is the order of
// every map of the application context.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fw/error.hpp"

namespace fw {

using Json = nlohmann::json;

struct JsonLimits {
  std::size_t max_bytes = 16u << 20;  // 16 MiB
  std::size_t max_depth = 128;
};

// Parses untrusted text, refusing (before anything is built) a text over either limit, so that a
// deeply nested value can never exhaust the stack when it is later copied or written.
Result<Json> parse_json_limited(std::string_view text, JsonLimits limits = {});

}  // namespace fw
