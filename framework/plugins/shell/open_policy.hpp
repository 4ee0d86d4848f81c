#pragma once
// Which targets "plugin:shell|open" may hand to the system's default handler.
#include <cstddef>
#include <memory>
#include <string_view>

#include "fw/error.hpp"
#include "fw/json.hpp"

using GRegex = struct _GRegex;

namespace fw::plugins::shell {

// What the setting {"open": true} admits: a mailto: or tel: target, or an http(s) address, each
// followed by at least one word character (of any script) and at least one further character.
inline constexpr std::string_view default_open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Longer targets are refused before any matching: no link of a real page comes near it, and a
// handler gets its target as one command-line argument.
inline constexpr std::size_t max_target_length = 32 * 1024;

// The fields a mailto: query may carry; any other field could make a mail client attach a file,
// insert one into the text or add a header.
inline constexpr std::string_view mailto_fields[] = {"to", "cc", "bcc", "subject", "body"};

class OpenPolicy {
 public:
  // From the plugin's settings: {"open": true} (or no setting) is the default pattern, {"open":
  // false} refuses every target, {"open": "REGEX"} admits what REGEX finds a match in. Patterns are
  // Perl-compatible, matched over UTF-8 with Unicode character classes, by a matcher whose stack
  // use does not grow with the target.
  static Result<OpenPolicy> from_settings(const Json& settings);

  // Refuses, with a text that says why, a target that must not be opened.
  [[nodiscard]] Result<void> check(std::string_view target) const;

 private:
  std::shared_ptr<GRegex> pattern_;  // null: opening is switched off
};

// Refuses a mailto: target with a query field other than those of `mailto_fields` (names
// percent-decoded and compared without regard to case; "&", ";" and "?" all separate fields, as
// some mail clients read them). Every other target passes.
[[nodiscard]] Result<void> check_mailto_fields(std::string_view target);

}  // namespace fw::plugins::shell
