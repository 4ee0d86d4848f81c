#pragma once
// The JSON text that a page's bridge sends for one call: {"cmd": text, "id": text, "args": value}
// or, for a raw-bytes payload, {"cmd", "id", "bytes": base64 text}.
#include <string>
#include <string_view>

#include "fw/error.hpp"
#include "fw/invoke.hpp"
#include "fw/json.hpp"

namespace fw {

struct IpcRequest {
  std::string cmd;
  std::string id;
  InvokeBody body;  // the "args" value (an absent or null one is an empty object) or the decoded bytes
};

// Parses under `limits`; a text over either limit, not JSON, or without a text "cmd" and "id" gives
// an error that says which.
Result<IpcRequest> parse_ipc_request(std::string_view text, JsonLimits limits = {});

}  // namespace fw
