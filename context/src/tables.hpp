#pragma once
// The constant tables of the application context. The context generator (tools/contextgen) writes
// their definitions at build time from config/ and framework/permissions/; build_app_context turns
// them into the AppContext. Everything here is constant data: texts and lists are views into it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fw/window_keys.hpp"

namespace brenvo::tables {

using Texts = std::span<const std::string_view>;

// A JSON value as constant data (scope entries, plugin settings, JSON-valued window keys).
struct JsonNode {
  enum class Kind : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t natural = 0;
  double number = 0;
  std::string_view text;
  Texts keys;                       // Object: member names, parallel to items
  std::span<const JsonNode> items;  // Array items or Object member values
};
using JsonList = std::span<const JsonNode>;

struct Entry {
  std::string_view identifier;
  Texts commandsAllow;
  Texts commandsDeny;
  std::optional<JsonList> scopeAllow;
  std::optional<JsonList> scopeDeny;
};

struct Group {
  std::string_view identifier;
  std::string_view description;
  Texts members;
};

struct Manifest {
  std::string_view key;
  std::optional<Group> defaultGroup;
  std::span<const Entry> permissions;  // in key order
  std::span<const Group> groups;       // in key order
};

struct Grant {
  bool remote = false;
  std::string_view remoteUrl;  // the URL pattern of a remote grant
  Texts windowPatterns;
  Texts webviewPatterns;
  std::optional<std::uint64_t> scopeId;
};

struct GrantList {
  std::string_view key;  // command key, "plugin:<module>|<command>"
  std::span<const Grant> grants;
};

struct CommandScope {
  std::uint64_t id;
  JsonList allow;
  JsonList deny;
};

struct GlobalScope {
  std::string_view module;
  JsonList allow;
  JsonList deny;
};

// Value types of the window keys, by kind.
using Text = std::string_view;
using OptText = std::optional<std::string_view>;
using Bool = bool;
using OptBool = std::optional<bool>;
using Num = double;
using OptNum = std::optional<double>;
using OptJson = std::optional<JsonNode>;
using OptUrl = std::optional<std::string_view>;  // an absolute URL, parsed at start-up
struct WebviewUrl {
  bool external = false;
  std::string_view text;  // the asset path, or the external URL
};

struct Window {
#define BRENVO_WINDOW_FIELD(kind, member, json_key, initial) kind member;
  FW_WINDOW_KEYS(BRENVO_WINDOW_FIELD)
#undef BRENVO_WINDOW_FIELD
};

struct Tray {
  OptText id;
  std::string_view iconPath;
  bool iconAsTemplate = false;
  bool menuOnLeftClick = true;
  bool showMenuOnLeftClick = true;
  OptText title;
  OptText tooltip;
};

struct PluginSetting {
  std::string_view plugin;
  JsonNode value;
};

struct Settings {
  std::string_view appName;
  std::string_view appVersion;
  std::string_view appIdentifier;
  std::span<const Window> windows;
  OptText contentSecurityPolicy;
  Texts appOrigins;  // absolute URLs, parsed at start-up
  std::optional<Tray> tray;
  bool globalApiInjection = false;
  OptText devUrl;
  OptText frontendDist;
  Texts bundleIcons;
  std::string_view webviewInstallMode;
  bool webviewInstallSilent = true;
  OptText fixedRuntimePath;
  std::span<const PluginSetting> pluginSettings;  // in key order
};

struct Package {
  std::string_view name;
  std::string_view version;  // parsed at start-up
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
};

struct Image {
  std::span<const std::uint8_t> pixels;  // RGBA, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> png;  // the PNG file the pixels came from, empty when there is none
};

extern const Settings settings;
extern const Package package;
extern const std::span<const Manifest> manifests;        // in key order
extern const std::span<const GrantList> allowedCommands;  // in key order
extern const std::span<const GrantList> deniedCommands;   // in key order
extern const std::span<const CommandScope> commandScopes;
extern const std::span<const GlobalScope> globalScopes;   // in key order
extern const bool hasAppManifest;

extern const std::optional<Image> windowIcon;
extern const std::optional<Image> trayImage;

}  // namespace brenvo::tables
