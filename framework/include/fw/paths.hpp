#pragma once
// The path resolver: path variables ("$HOME", "$DOWNLOAD", "$APPCONFIG", ...) name folders of the
// running system. Scope patterns are stored with their variables and resolved only when a path is
// tested against them; a variable that names no folder here resolves to nothing and so admits
// nothing.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

class PathResolver {
 public:
  // Every variable that the resolver knows, without the leading "$".
  static constexpr std::array<std::string_view, 24> variables = {
      "APPCACHE", "APPCONFIG", "APPDATA", "APPLOCALDATA", "APPLOG",   "AUDIO",  "CACHE",   "CONFIG",
      "DATA",     "DESKTOP",   "DOCUMENT", "DOWNLOAD",    "EXE",      "FONT",   "HOME",    "LOCALDATA",
      "LOG",      "PICTURE",   "PUBLIC",  "RESOURCE",     "RUNTIME",  "TEMP",   "TEMPLATE", "VIDEO"};

  // The folders of the running system (on Linux: the home folder, the XDG base and user folders);
  // the application's own folders ($APPCONFIG ...) are joined with `app_identifier`.
  static PathResolver system(std::string_view app_identifier);

  // A fixed table from variable name (without "$") to an absolute folder.
  explicit PathResolver(std::map<std::string, std::string, std::less<>> folders);

  // The folder that a variable names ("HOME" or "$HOME"), or nothing when the variable is unknown
  // or names no folder on this system.
  [[nodiscard]] std::optional<std::string> folder(std::string_view variable) const;

  // Splits a pattern into the folder of its leading variable and the rest after the separator:
  // "$HOME/**" -> {"/home/ann", "**"}; "$HOME" -> {"/home/ann", ""}. A pattern that does not begin
  // with "$" comes back as {"", pattern}. Nothing when the variable names no folder, or when the
  // variable is followed by anything but "/" or the end.
  struct Split {
    std::string folder;
    std::string rest;
  };
  [[nodiscard]] std::optional<Split> split(std::string_view pattern) const;

  // The pattern with its variable replaced: "$HOME/**" -> "/home/ann/**".
  [[nodiscard]] std::optional<std::string> resolve(std::string_view pattern) const;

 private:
  std::map<std::string, std::string, std::less<>> folders_;
};

}  // namespace fw
