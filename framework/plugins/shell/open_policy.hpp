#pragma once
// Which targets "plugin:shell|open" may hand to the system's default handler.
#include <optional>
#include <regex>
#include <string_view>

#include "fw/error.hpp"
#include "fw/json.hpp"

namespace fw::plugins::shell {

// What the setting {"open": true} admits: a mailto: or tel: target, or an http(s) address, each
// followed by at least one word character and at least one further character.
inline constexpr std::string_view default_open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

class OpenPolicy {
 public:
  // From the plugin's settings: {"open": true} (or no setting) is the default pattern, {"open":
  // false} refuses every target, {"open": "REGEX"} admits what REGEX finds a match in.
  static Result<OpenPolicy> from_settings(const Json& settings);

  // Refuses, with a text that says why, a target that must not be opened.
  [[nodiscard]] Result<void> check(std::string_view target) const;

 private:
  std::optional<std::regex> pattern_;  // nothing: opening is switched off
};

// True when a mailto: target carries an "attach" or "attachment" parameter in its query (names
// compared without regard to case, after percent-decoding).
[[nodiscard]] bool mailto_has_attachment(std::string_view target);

}  // namespace fw::plugins::shell
