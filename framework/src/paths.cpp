/*
 * Builds a map from folder names such as "HOME" or "APPDATA" to absolute Linux paths. The paths
 * come from GLib's home and user folders, the XDG variables and the link at /proc/self/exe.
 * PathResolver::system fills the map once. folder, split and resolve then only read it, expanding
 * a pattern such as "$APPDATA/x" into a path. A folder that comes out non-absolute, empty
 * included, is left out, so an unknown home drops every entry built from it.
 */
#include "fw/paths.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fw {
namespace {

using Folders = std::map<std::string, std::string, std::less<>>;

bool absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// An XDG base folder: the variable when it holds an absolute path (relative values are invalid
// and ignored), otherwise the default below the home folder.
std::string xdg_folder(const char* variable, const std::string& home, std::string_view fallback) {
  // For example, XDG_CONFIG_HOME="cfg" is ignored and "<home>/.config" is used. With no home
  // either, the result is empty and put later drops it.
  if (const char* value = std::getenv(variable); value != nullptr && absolute(value)) return value;
  if (home.empty()) return {};
  return home + "/" + std::string(fallback);
}

// A user folder of xdg-user-dirs. A folder set to the home folder itself is how that tool marks a
// folder as disabled, so it names nothing.
std::string user_folder(GUserDirectory which, const std::string& home) {
  const char* dir = g_get_user_special_dir(which);
  if (dir == nullptr || !absolute(dir)) return {};
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Both sides have had their trailing slashes trimmed, so "/home/u/" from GLib matches a home of
  // "/home/u".
  if (folder == home) return {};
  return folder;
}

std::string resource_folder() {
  std::error_code error;
  // The folder of the running executable. A read error or a bare name gives an empty string, so
  // RESOURCE is omitted.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !exe.has_parent_path()) return {};
  return exe.parent_path().string();
}

// An identifier that is one plain path component.
bool usable_identifier(std::string_view id) {
  // Rejects ids that would escape or span folders, such as ".." or "a/b". In that case no APP*
  // entry is added at all.
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

void put(Folders& folders, std::string name, std::string folder) {
  // emplace keeps an existing entry, so the first put of a name wins. Non-absolute paths, the
  // empty one included, are skipped.
  if (absolute(folder)) folders.emplace(std::move(name), std::move(folder));
}

}  // namespace

PathResolver PathResolver::system(std::string_view app_identifier) {
  Folders folders;
  std::string home;
  // A home that is not absolute stays empty. The trim below keeps "/" itself, because it stops at
  // size 1.
  if (const char* dir = g_get_home_dir(); dir != nullptr && absolute(dir)) home = dir;
  while (home.size() > 1 && home.back() == '/') home.pop_back();

  put(folders, "HOME", home);
  put(folders, "DESKTOP", user_folder(G_USER_DIRECTORY_DESKTOP, home));
  put(folders, "DOCUMENT", user_folder(G_USER_DIRECTORY_DOCUMENTS, home));
  put(folders, "DOWNLOAD", user_folder(G_USER_DIRECTORY_DOWNLOAD, home));
  put(folders, "AUDIO", user_folder(G_USER_DIRECTORY_MUSIC, home));
  put(folders, "PICTURE", user_folder(G_USER_DIRECTORY_PICTURES, home));
  put(folders, "PUBLIC", user_folder(G_USER_DIRECTORY_PUBLIC_SHARE, home));
  put(folders, "TEMPLATE", user_folder(G_USER_DIRECTORY_TEMPLATES, home));
  put(folders, "VIDEO", user_folder(G_USER_DIRECTORY_VIDEOS, home));

  const std::string config = xdg_folder("XDG_CONFIG_HOME", home, ".config");
  const std::string data = xdg_folder("XDG_DATA_HOME", home, ".local/share");
  const std::string cache = xdg_folder("XDG_CACHE_HOME", home, ".cache");
  const std::string state = xdg_folder("XDG_STATE_HOME", home, ".local/state");
  put(folders, "CONFIG", config);
  put(folders, "DATA", data);
  // Linux keeps no separate machine-local data folder beside the roaming one.
  put(folders, "LOCALDATA", data);
  put(folders, "CACHE", cache);
  put(folders, "LOG", state);
  // FONT exists only when DATA does, otherwise the empty string makes put skip it.
  put(folders, "FONT", data.empty() ? std::string() : data + "/fonts");
  put(folders, "EXE", xdg_folder("XDG_BIN_HOME", home, ".local/bin"));
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && absolute(runtime)) {
    put(folders, "RUNTIME", runtime);
  }
  if (const char* tmp = g_get_tmp_dir(); tmp != nullptr) put(folders, "TEMP", tmp);
  put(folders, "RESOURCE", resource_folder());

  if (usable_identifier(app_identifier)) {
    const std::string id(app_identifier);
    // An empty base stays empty so put drops it. For example, "/home/u/.config" with id "org.x"
    // gives "/home/u/.config/org.x".
    auto app = [&](const std::string& base) { return base.empty() ? std::string() : base + "/" + id; };
    put(folders, "APPCONFIG", app(config));
    put(folders, "APPDATA", app(data));
    put(folders, "APPLOCALDATA", app(data));
    put(folders, "APPCACHE", app(cache));
    put(folders, "APPLOG", app(state));
  }
  return PathResolver(std::move(folders));
}

PathResolver::PathResolver(Folders folders) : folders_(std::move(folders)) {}

std::optional<std::string> PathResolver::folder(std::string_view variable) const {
  // One leading '$' is optional, so "$HOME" and "HOME" look up the same entry.
  if (!variable.empty() && variable.front() == '$') variable.remove_prefix(1);
  auto it = folders_.find(variable);
  if (it == folders_.end()) return std::nullopt;
  return it->second;
}

std::optional<PathResolver::Split> PathResolver::split(std::string_view pattern) const {
  // A pattern without a leading '$' comes back whole as rest, with an empty folder.
  if (pattern.empty() || pattern.front() != '$') return Split{{}, std::string(pattern)};
  const auto slash = pattern.find('/');
  // The variable runs up to the first slash. "$DATA/a/b" gives "$DATA" and rest "a/b", and a bare
  // "$DATA" gives an empty rest. An unknown variable makes the whole split fail.
  const std::string_view variable = pattern.substr(0, slash);
  auto dir = folder(variable);
  if (!dir) return std::nullopt;
  std::string rest = slash == std::string_view::npos ? std::string() : std::string(pattern.substr(slash + 1));
  return Split{std::move(*dir), std::move(rest)};
}

std::optional<std::string> PathResolver::resolve(std::string_view pattern) const {
  auto parts = split(pattern);
  if (!parts) return std::nullopt;
  // An empty folder means the pattern named no variable, so it is returned unchanged.
  if (parts->folder.empty()) return parts->rest;
  if (parts->rest.empty()) return parts->folder;
  // A root folder avoids a doubled slash: "/" and "x" give "/x", not "//x".
  return parts->folder == "/" ? "/" + parts->rest : parts->folder + "/" + parts->rest;
}

}  // namespace fw
