/*
 * Decides which targets may be opened. from_settings turns the `open` setting into a compiled
 * pattern, or into none when opening is off. check tests a target in a fixed order (pattern
 * present, length, control characters, UTF-8, pattern match, then mailto: fields) and stops at the
 * first refusal. Copies of a policy share one compiled regex, which g_regex_unref frees with the
 * last copy.
 */
#include "open_policy.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "fw/glib_owner.hpp"

namespace fw::plugins::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char cast keeps std::tolower defined for bytes of UTF-8 text, whose char value
  // may be negative.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool has_control_character(std::string_view text) {
  // Only C0 controls and DEL count; bytes from 0x80 up pass here and are left to the UTF-8 check.
  return std::ranges::any_of(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Percent-decoded text; nothing when an escape is broken or decodes to NUL.
std::optional<std::string> decoded(std::string_view text) {
  const std::string raw(text);
  gchar* out = g_uri_unescape_string(raw.c_str(), nullptr);
  if (out == nullptr) return std::nullopt;
  std::string result(out);
  g_free(out);
  return result;
}

Result<std::shared_ptr<GRegex>> compile(const std::string& text) {
  glib::OwnedError error;
  // A pattern that does not compile makes from_settings fail, and with it the plugin's initialize,
  // instead of refusing targets later.
  GRegex* regex = g_regex_new(text.c_str(), G_REGEX_OPTIMIZE, GRegexMatchFlags(0), error.out());
  if (regex == nullptr) return glib::fail(ErrorKind::Other, "invalid `open` pattern of the shell plugin: ", error);
  return std::shared_ptr<GRegex>(regex, &g_regex_unref);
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
  // Cases in order: no `open` member (or null settings), null and true all take the default
  // pattern; a string is compiled as given; false leaves pattern_ null, which check reads as
  // switched off; any other type is refused, as are settings that are neither object nor null.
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
  if (target.size() > max_target_length) {
    return fail(ErrorKind::Other, "the target to open is " + std::to_string(target.size()) +
                                      " bytes long; at most " + std::to_string(max_target_length) + " are allowed");
  }
  // A target reaches a default handler as one value; control characters have no place in it.
  if (has_control_character(target)) return fail(ErrorKind::Other, "the target to open contains control characters");
  if (!g_utf8_validate_len(target.data(), target.size(), nullptr)) {
    return fail(ErrorKind::Other, "the target to open is not valid UTF-8");
  }
  glib::OwnedError error;
  // The explicit length lets the view be matched without a terminating NUL. An error here means
  // the matcher failed, not that the target did not match.
  const bool matched = g_regex_match_full(pattern_.get(), target.data(), static_cast<gssize>(target.size()), 0,
                                          GRegexMatchFlags(0), nullptr, error.out());
  if (error)
    return glib::fail(ErrorKind::Other, "the target to open could not be matched against the open pattern: ", error);
  if (!matched) {
    return fail(ErrorKind::Other, "the target `" + std::string(target) +
                                      "` is not allowed: it must match the open pattern " +
                                      "(a mailto:, tel:, http:// or https:// target)");
  }
  return check_mailto_fields(target);
}

Result<void> check_mailto_fields(std::string_view target) {
  // The scheme is compared without regard to case, so MAILTO: targets are checked too; any other
  // scheme passes at once.
  if (lower(target.substr(0, 7)) != "mailto:") return {};
  const auto query_start = target.find('?');
  // An escaped "?" in the address would start a query for a client that decodes before it splits.
  if (auto address = decoded(target.substr(7, query_start == std::string_view::npos ? target.npos : query_start - 7));
      !address || address->find('?') != std::string::npos) {
    return fail(ErrorKind::Other, "a mailto: target whose address does not decode to an address is not allowed");
  }
  if (query_start == std::string_view::npos) return {};
  std::string_view query = target.substr(query_start + 1);
  while (true) {
    // Example: in subject=hi&ATTACH=x the field subject=hi has the allowed name subject, while
    // ATTACH=x lowers to attach and is refused, named as written. Empty fields, between && or
    // after a trailing separator, are passed over.
    const auto end = query.find_first_of("&;?");
    const std::string_view field = query.substr(0, end);
    if (!field.empty()) {
      const std::string_view raw = field.substr(0, field.find('='));
      auto name = decoded(raw);
      const bool allowed = name && std::ranges::find(mailto_fields, lower(*name)) != std::end(mailto_fields);
      if (!allowed) {
        return fail(ErrorKind::Other, "a mailto: target may carry only the fields to, cc, bcc, subject and body; `" +
                                          std::string(raw) + "` is not allowed");
      }
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace fw::plugins::shell
