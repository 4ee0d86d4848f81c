#include "fw/url.hpp"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "fw/glib_owner.hpp"

namespace fw {
namespace {

struct UriFree {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct GFreeChars {
  void operator()(char* s) const { g_free(s); }
};

int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

std::string ascii_lower(const char* s) {
  std::string out = s ? s : "";
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool control_byte(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The blank and the other printable ASCII bytes that RFC 3986 leaves out of every URL.
bool excluded_printable(unsigned char c) {
  return c == ' ' || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

// Where the scheme and the authority ("scheme:" and, after "//", everything up to the first "/",
// "?" or "#") end; the whole text when it has no scheme.
std::size_t head_length(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || text.find_first_of("/?#") < colon) return text.size();
  if (!text.substr(colon + 1).starts_with("//")) return colon + 1;
  return std::min(text.find_first_of("/?#", colon + 3), text.size());
}

// The text with its path, query and fragment percent-encoded as a browser encodes them: the blank,
// `"<>\^`{|}` and the bytes above ASCII. The scheme and the authority stay strict: GUri would take
// a blank or a `|` even in a host, so there such a byte refuses the text (nothing), as a control
// byte does anywhere.
std::optional<std::string> encoded_for_parsing(std::string_view text) {
  const std::size_t head = head_length(text);
  std::string out(text.substr(0, head));
  for (unsigned char c : out)
    if (control_byte(c) || excluded_printable(c)) return std::nullopt;
  const std::string_view rest = text.substr(head);
  for (unsigned char c : rest)
    if (control_byte(c)) return std::nullopt;
  // The printable ASCII bytes outside the unreserved ones that a browser leaves as they are.
  return out + percent_encoded(rest, "!#$%&'()*+,/:;=?@[]");
}

}  // namespace

std::string percent_encoded(std::string_view bytes, const char* kept) {
  const std::unique_ptr<char, GFreeChars> escaped(
      g_uri_escape_bytes(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), kept));
  return escaped.get();
}

Result<Url> Url::parse(std::string_view text) {
  const std::string owned(text);
  const auto encoded = encoded_for_parsing(text);
  if (!encoded) return fail(ErrorKind::Other, "invalid URL `" + owned + "`: a character outside URLs");
  glib::OwnedError error;
  // ENCODED keeps percent-escapes as written: decoding would turn an escaped "&" or "#" in a query
  // value back into a delimiter when the URL is written out again.
  std::unique_ptr<GUri, UriFree> uri(g_uri_parse(encoded->c_str(), G_URI_FLAGS_ENCODED, error.out()));
  if (!uri) return glib::fail(ErrorKind::Other, "invalid URL `" + owned + "`: ", error);
  Url url;
  url.scheme_ = ascii_lower(g_uri_get_scheme(uri.get()));
  url.host_ = ascii_lower(g_uri_get_host(uri.get()));
  if ((url.scheme_ == "http" || url.scheme_ == "https") && url.host_.empty())
    return fail(ErrorKind::Other, "invalid URL `" + owned + "`: no host");
  const int port = g_uri_get_port(uri.get());
  url.port_ = port >= 0 ? port : default_port(url.scheme_);
  std::unique_ptr<char, GFreeChars> serialised(g_uri_to_string(uri.get()));
  url.text_ = serialised.get();
  return url;
}

}  // namespace fw
