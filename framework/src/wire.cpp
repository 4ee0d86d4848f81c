/*
 * Frames the text that passes between native code and pages. Requests travel in an envelope of
 * key, page number and request separated by single blanks, and answers go back as JSON replies and
 * pushes. seal_envelope writes the form that open_envelope reads, provided the key has no blank.
 * leading_id and reply_text share a fast path for plain ids of up to 128 ASCII letters, digits, -
 * and _, which are used without JSON escaping.
 */
#include "fw/wire.hpp"

#include <charconv>

#include "fw/json.hpp"

namespace fw::wire {
namespace {

bool plain_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

constexpr std::size_t max_plain_id = 128;

}  // namespace

// The key ends at the first blank and the page number at the second; everything after that, blanks
// included, is the request. "k 7 {}" gives key "k", page 7 and request "{}". A missing blank, an
// empty page field, a sign, any non-digit or a value beyond uint64 refuses the text.
std::optional<Envelope> open_envelope(std::string_view text) {
  const auto key_end = text.find(' ');
  if (key_end == std::string_view::npos) return std::nullopt;
  const auto page_end = text.find(' ', key_end + 1);
  if (page_end == std::string_view::npos || page_end == key_end + 1) return std::nullopt;
  Envelope envelope{text.substr(0, key_end), 0, text.substr(page_end + 1)};
  const char* first = text.data() + key_end + 1;
  const char* last = text.data() + page_end;
  auto [end, error] = std::from_chars(first, last, envelope.page);
  if (error != std::errc{} || end != last) return std::nullopt;
  return envelope;
}

std::string seal_envelope(std::string_view key, std::uint64_t page, std::string_view request) {
  std::string text;
  text.reserve(key.size() + request.size() + 24);
  text += key;
  text += ' ';
  text += std::to_string(page);
  text += ' ';
  text += request;
  return text;
}

std::optional<std::string_view> leading_id(std::string_view request) {
  // An id is read only when the request starts with exactly this text; otherwise the caller must
  // parse the JSON. The loop may run one byte past the limit, so a 129-byte id is refused as too
  // long rather than cut short.
  constexpr std::string_view head = R"({"id":")";
  if (!request.starts_with(head)) return std::nullopt;
  std::size_t end = head.size();
  while (end < request.size() && end - head.size() <= max_plain_id && plain_id_char(request[end])) ++end;
  const std::size_t length = end - head.size();
  if (length == 0 || length > max_plain_id || end >= request.size() || request[end] != '"') return std::nullopt;
  return request.substr(head.size(), length);
}

std::string reply_text(std::string_view id, bool ok, std::string_view payload_json) {
  std::string text;
  text.reserve(id.size() + payload_json.size() + 40);
  text += R"({"id":)";
  // A plain id needs no escaping. Any other id, for example one containing a quote, goes through
  // the JSON writer.
  bool plain = id.size() <= max_plain_id;
  for (char c : id) plain = plain && plain_id_char(c);
  if (plain) {
    text += '"';
    text += id;
    text += '"';
  } else {
    text += write_json(Json(std::string(id)));
  }
  text += ok ? R"(,"ok":true,"payload":)" : R"(,"ok":false,"payload":)";
  text += payload_json;
  text += '}';
  return text;
}

std::string push_text(std::uint64_t callback, std::string_view payload_json) {
  // The payload is sent as a JSON string that holds the JSON text, so the page must parse it a
  // second time. The callback is written as a bare number.
  return R"({"id":)" + std::to_string(callback) + R"(,"payload":)" + write_json(Json(std::string(payload_json))) + "}";
}

}  // namespace fw::wire
