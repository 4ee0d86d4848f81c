#include "fw/ipc_request.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace fw {
namespace {

bool base64_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Standard alphabet with padding: groups of four, "=" only in the last group's last one or two.
// GLib's decoder skips what it does not know, so a mangled payload must be refused before it.
bool valid_base64(std::string_view text) {
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  return std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding), base64_digit);
}

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!valid_base64(text)) return fail(ErrorKind::Other, "the request's `bytes` is not valid base64");
  if (text.empty()) return std::vector<std::uint8_t>{};
  const std::string owned(text);
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(owned.c_str(), &length), &g_free);
  return std::vector<std::uint8_t>(decoded.get(), decoded.get() + length);
}

Result<std::string> text_member(Json& request, std::string_view key) {
  auto it = request.find(key);
  if (it == request.end() || !it->is_string())
    return fail(ErrorKind::Other, "the request has no text `" + std::string(key) + "`");
  return std::move(it->get_ref<std::string&>());
}

}  // namespace

Result<IpcRequest> parse_ipc_request(std::string_view text, JsonLimits limits) {
  auto parsed = parse_json_limited(text, limits);
  if (!parsed) return std::unexpected(parsed.error());
  Json& request = *parsed;
  if (!request.is_object()) return fail(ErrorKind::Other, "the request is not a JSON object");

  auto cmd = text_member(request, "cmd");
  if (!cmd) return std::unexpected(cmd.error());
  auto id = text_member(request, "id");
  if (!id) return std::unexpected(id.error());

  auto args = request.find("args");
  auto bytes = request.find("bytes");
  if (bytes != request.end()) {
    if (args != request.end()) return fail(ErrorKind::Other, "the request has both `args` and `bytes`");
    if (!bytes->is_string()) return fail(ErrorKind::Other, "the request's `bytes` is not a text");
    auto decoded = decode_base64(bytes->get_ref<const std::string&>());
    if (!decoded) return std::unexpected(decoded.error());
    return IpcRequest{std::move(*cmd), std::move(*id), std::move(*decoded)};
  }
  // Arguments that are not an object hold no key: each command answers for the first key it reads.
  if (args == request.end() || args->is_null()) return IpcRequest{std::move(*cmd), std::move(*id), Json::object()};
  return IpcRequest{std::move(*cmd), std::move(*id), std::move(*args)};
}

}  // namespace fw
