#include "open_policy.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace fw::plugins::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool has_control_character(std::string_view text) {
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

Result<std::regex> compile(const std::string& text) {
  try {
    return std::regex(text, std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    return fail(ErrorKind::Other, "invalid `open` pattern of the shell plugin: " + std::string(e.what()));
  }
}

}  // namespace

Result<OpenPolicy> OpenPolicy::from_settings(const Json& settings) {
  OpenPolicy policy;
  const Json* open = nullptr;
  if (settings.is_object()) {
    if (auto it = settings.find("open"); it != settings.end()) open = &*it;
  } else if (!settings.is_null()) {
    return fail(ErrorKind::Other, "the shell plugin's settings must be an object");
  }
  if (open == nullptr || open->is_null() || (open->is_boolean() && open->get<bool>())) {
    auto pattern = compile(std::string(default_open_pattern));
    if (!pattern) return std::unexpected(pattern.error());
    policy.pattern_ = std::move(*pattern);
  } else if (open->is_string()) {
    auto pattern = compile(open->get<std::string>());
    if (!pattern) return std::unexpected(pattern.error());
    policy.pattern_ = std::move(*pattern);
  } else if (!open->is_boolean()) {
    return fail(ErrorKind::Other, "the shell plugin's `open` setting must be true, false or a pattern");
  }
  return policy;
}

Result<void> OpenPolicy::check(std::string_view target) const {
  if (!pattern_) return fail(ErrorKind::Other, "opening targets is switched off by the shell plugin's `open` setting");
  // A target reaches a default handler as one value; control characters have no place in it.
  if (has_control_character(target)) return fail(ErrorKind::Other, "the target to open contains control characters");
  if (!std::regex_search(target.begin(), target.end(), *pattern_)) {
    return fail(ErrorKind::Other, "the target `" + std::string(target) +
                                      "` is not allowed: it must match the open pattern " +
                                      "(a mailto:, tel:, http:// or https:// target)");
  }
  if (mailto_has_attachment(target)) {
    return fail(ErrorKind::Other, "a mailto: target with an attach or attachment parameter is not allowed");
  }
  return {};
}

bool mailto_has_attachment(std::string_view target) {
  if (lower(target.substr(0, 7)) != "mailto:") return false;
  auto query_start = target.find('?');
  if (query_start == std::string_view::npos) return false;
  std::string_view query = target.substr(query_start + 1);
  if (auto hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (true) {
    const auto end = query.find_first_of("&;");
    std::string_view field = query.substr(0, end);
    std::string_view name = field.substr(0, field.find('='));
    std::string raw(name);
    std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(raw.c_str(), nullptr), &g_free);
    // A name that does not decode is judged by its raw text; a mail client may still read it.
    const std::string key = lower(trim(decoded ? std::string(decoded.get()) : raw));
    if (key == "attach" || key == "attachment") return true;
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace fw::plugins::shell
