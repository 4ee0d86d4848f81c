#pragma once
// The texts that cross between a page and the framework. Only the framework reads and writes them;
// a backend carries them as they are.
//
// A call leaves the page's bridge as one text, "KEY PAGE REQUEST": the run's call key, the
// generation of the page that the bridge was made for, and the page's request
// {"id": text, "cmd": text, "args": value} or {"id", "cmd", "bytes": base64 text}. Its answer is
// {"id": text, "ok": bool, "payload": value}.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw::wire {

struct Envelope {
  std::string_view key;
  std::uint64_t page = 0;
  std::string_view request;
};

// The parts of a posted text, or nothing when it has not that shape.
std::optional<Envelope> open_envelope(std::string_view text);
// The text a bridge posts (for backends that stand in for the page, and for tools).
std::string seal_envelope(std::string_view key, std::uint64_t page, std::string_view request);

// The id of a request that could not be read, where the page's invoke function wrote it first:
// {"id":"<1 to 128 letters, digits, - or _>"...
std::optional<std::string_view> leading_id(std::string_view request);

// The answer to the call `id`; `payload_json` is one JSON value.
std::string reply_text(std::string_view id, bool ok, std::string_view payload_json);

// A text pushed to a page: {"id": the page's callback number, "payload": `payload_json` as a JSON
// string}, which the page's bridge parses and hands to that callback.
std::string push_text(std::uint64_t callback, std::string_view payload_json);

}  // namespace fw::wire
