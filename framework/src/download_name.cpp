#include "fw/download_name.hpp"

#include <glib.h>

namespace fw {
namespace {

// Where the extension starts ("." of ".csv"), or npos; a name that is only an extension has none.
std::size_t extension_at(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 || name.size() - dot > 16 ? std::string_view::npos : dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // The start of the character that byte `bytes` belongs to.
  const char* start = g_utf8_find_prev_char(text.data(), text.data() + bytes + 1);
  return text.substr(0, start == nullptr ? 0 : static_cast<std::size_t>(start - text.data()));
}

}  // namespace

std::string clean_download_name(std::string_view suggested) {
  char* valid = g_utf8_make_valid(suggested.data(), static_cast<gssize>(suggested.size()));
  std::string name;
  for (const char* p = valid; *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == '/' || c == '\\') {
      name += '_';
    } else if (g_unichar_iscntrl(c) || c == 0x2028 || c == 0x2029) {
      continue;
    } else if (name.empty() && (c == '.' || g_unichar_isspace(c))) {
      continue;
    } else {
      name.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    }
  }
  g_free(valid);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  if (name.empty()) return "download";
  if (name.size() > max_download_name_bytes) {
    const auto ext = extension_at(name);
    const std::string_view extension = ext == std::string::npos ? std::string_view() : std::string_view(name).substr(ext);
    std::string cut(utf8_prefix(name, max_download_name_bytes - extension.size()));
    cut += extension;
    name = std::move(cut);
  }
  return name;
}

std::string numbered_download_name(std::string_view name, unsigned n) {
  if (n == 0) return std::string(name);
  const auto ext = extension_at(name);
  const std::string_view stem = ext == std::string_view::npos ? name : name.substr(0, ext);
  const std::string_view extension = ext == std::string_view::npos ? std::string_view() : name.substr(ext);
  std::string out(stem);
  out += " (" + std::to_string(n) + ")";
  out += extension;
  return out;
}

}  // namespace fw
