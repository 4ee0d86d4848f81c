#include "fw/url.hpp"

#include <glib.h>

#include <memory>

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

// GUri accepts some bytes that RFC 3986 leaves out of every URL (spaces among them, even in a
// host); they are refused before parsing.
bool has_excluded_byte(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f || std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos)
      return true;
  return false;
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const std::string owned(text);
  if (has_excluded_byte(text)) return fail(ErrorKind::Other, "invalid URL `" + owned + "`: a character outside URLs");
  GError* error = nullptr;
  // ENCODED keeps percent-escapes as written: decoding would turn an escaped "&" or "#" in a query
  // value back into a delimiter when the URL is written out again.
  std::unique_ptr<GUri, UriFree> uri(g_uri_parse(owned.c_str(), G_URI_FLAGS_ENCODED, &error));
  if (!uri) {
    std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail(ErrorKind::Other, "invalid URL `" + owned + "`: " + why);
  }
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
