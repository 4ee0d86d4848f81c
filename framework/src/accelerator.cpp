/*
 * Turns accelerator text such as "Ctrl+Shift+K" into an Accelerator. The text is split at its last
 * "+" into a key and a run of modifier tokens. Each modifier token sets one flag, and the key name
 * becomes an X keysym string. Names are matched without regard to case. Each rejection comes back
 * as an ErrorKind::Other error whose text quotes the whole input and gives the reason.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "fw/menu.hpp"

namespace fw {
namespace {

// Each byte goes through unsigned char, so bytes above 127 are still a valid argument to
// std::tolower.
std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Keys by their lower-case names (and the characters that stand for themselves), as X keysyms.
constexpr std::array<std::pair<std::string_view, std::string_view>, 50> named_keys{{
    {"space", "space"},         {"enter", "Return"},         {"return", "Return"},
    {"tab", "Tab"},             {"backspace", "BackSpace"},  {"delete", "Delete"},
    {"del", "Delete"},          {"escape", "Escape"},        {"esc", "Escape"},
    {"insert", "Insert"},       {"home", "Home"},            {"end", "End"},
    {"pageup", "Page_Up"},      {"pagedown", "Page_Down"},   {"up", "Up"},
    {"down", "Down"},           {"left", "Left"},            {"right", "Right"},
    {"arrowup", "Up"},          {"arrowdown", "Down"},       {"arrowleft", "Left"},
    {"arrowright", "Right"},    {"plus", "plus"},            {"minus", "minus"},
    {"comma", "comma"},         {"period", "period"},        {"equal", "equal"},
    {"slash", "slash"},         {"backslash", "backslash"},  {"semicolon", "semicolon"},
    {"quote", "apostrophe"},    {"backquote", "grave"},      {"bracketleft", "bracketleft"},
    {"bracketright", "bracketright"}, {"printscreen", "Print"}, {"capslock", "Caps_Lock"},
    {"numlock", "Num_Lock"},    {"scrolllock", "Scroll_Lock"}, {"pause", "Pause"},
    {"+", "plus"},              {"-", "minus"},              {",", "comma"},
    {".", "period"},            {"=", "equal"},              {"/", "slash"},
    {"\\", "backslash"},        {";", "semicolon"},          {"'", "apostrophe"},
    {"`", "grave"},             {"[", "bracketleft"},
}};

// Tries the forms in order: web-style "KeyQ"/"Digit5" shrink to their character, a lone letter or
// digit comes back lower-cased, "f1" to "f24" become "F1" to "F24", and anything else is looked up
// in named_keys. For example, "KeyQ" becomes "keyq", then "q". "F25" passes the shape test, but 25
// is out of range, the table has no such name, and the result is nullopt.
std::optional<std::string> key_named(std::string_view token) {
  std::string name = lower(token);
  // The exact length of 4 means only a single letter may follow "key"; "keys" is stripped to "s",
  // but "keyboard" is left whole.
  if (name.size() == 4 && name.starts_with("key") && std::isalpha(static_cast<unsigned char>(name[3])))
    name.erase(0, 3);
  if (name.size() == 6 && name.starts_with("digit") && std::isdigit(static_cast<unsigned char>(name[5])))
    name.erase(0, 5);
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  if (name == "]") return "bracketright";
  // This accepts "f" plus one or two digits only, so std::stoi cannot throw or overflow here.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::ranges::all_of(name.substr(1), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  // A linear search; the first entry whose name matches wins.
  for (const auto& [key, keysym] : named_keys)
    if (key == name) return std::string(keysym);
  return std::nullopt;
}

// Sets the modifier that the token names; false when it names none.
bool add_modifier(Accelerator& accelerator, std::string_view token) {
  // All of Cmd, Command, CmdOrCtrl and CommandOrControl set the control flag, the same as Ctrl. A
  // repeated modifier only sets its flag again and is not an error.
  const std::string name = lower(token);
  if (name == "cmd" || name == "command" || name == "cmdorctrl" || name == "commandorcontrol" ||
      name == "ctrl" || name == "control") {
    accelerator.control = true;
  } else if (name == "alt" || name == "option") {
    accelerator.alt = true;
  } else if (name == "shift") {
    accelerator.shift = true;
  } else if (name == "super" || name == "meta") {
    accelerator.super = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Modifiers are checked before the key, so "Foo+Bar" reports "Foo" rather than "Bar".
Result<Accelerator> parse_accelerator(std::string_view text) {
  const auto invalid = [&](std::string why) {
    return fail(ErrorKind::Other, "the accelerator \"" + std::string(text) + "\" is not valid: " + why);
  };
  // Checking the length first means every later substr works on at most 64 bytes, and no error
  // message quotes a longer text.
  if (text.empty() || text.size() > 64) return invalid("it must name a key in at most 64 bytes");
  // The last "+" parts the key from the modifiers, unless the key is "+" itself ("Ctrl++").
  std::string_view modifiers;
  std::string_view key;
  // For "Ctrl++", the key is "+" and the modifiers are "Ctrl"; for a lone "+", the modifiers are
  // empty.
  if (text == "+" || text.ends_with("++")) {
    key = "+";
    modifiers = text.substr(0, text.size() == 1 ? 0 : text.size() - 2);
  } else {
    // For "Ctrl+Shift+K", the last "+" is at index 10, which gives key "K" and modifiers
    // "Ctrl+Shift".
    const auto plus = text.rfind('+');
    key = plus == std::string_view::npos ? text : text.substr(plus + 1);
    modifiers = plus == std::string_view::npos ? std::string_view{} : text.substr(0, plus);
  }
  Accelerator accelerator;
  // Splits the modifiers at each "+". An empty token between two "+" signs fails in add_modifier.
  while (!modifiers.empty()) {
    const auto plus = modifiers.find('+');
    const std::string_view token = modifiers.substr(0, plus);
    if (!add_modifier(accelerator, token)) return invalid("\"" + std::string(token) + "\" is not a modifier");
    if (plus == std::string_view::npos) break;
    modifiers.remove_prefix(plus + 1);
    // A trailing "+" is caught here. In "Ctrl++K", the modifiers are "Ctrl+", and what is left
    // after "Ctrl" is empty.
    if (modifiers.empty()) return invalid("a modifier is missing after \"+\"");
  }
  auto keysym = key_named(key);
  if (!keysym) return invalid("\"" + std::string(key) + "\" is not a key");
  accelerator.key = std::move(*keysym);
  return accelerator;
}

}  // namespace fw
