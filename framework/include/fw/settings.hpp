#pragma once
// The application's configuration and package identity, as the generated context holds them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fw/json.hpp"
#include "fw/ordered_map.hpp"
#include "fw/semver.hpp"
#include "fw/url.hpp"
#include "fw/window_keys.hpp"

namespace fw {

// Where a window's page comes from: a page of the asset table, or an external URL.
struct WebviewUrl {
  enum class Kind { App, External } kind = Kind::App;
  std::string path = "index.html";  // Kind::App
  std::optional<Url> url;           // Kind::External
  bool operator==(const WebviewUrl&) const = default;
};

// The settings of one window, under the framework's window keys in the framework's order; the
// kinds of their values:
namespace window_value {
using Text = std::string;
using OptText = std::optional<std::string>;
using Bool = bool;
using OptBool = std::optional<bool>;
using Num = double;
using OptNum = std::optional<double>;
using OptJson = std::optional<Json>;
using OptUrl = std::optional<Url>;
using WebviewUrl = fw::WebviewUrl;
}  // namespace window_value

struct WindowDescriptor {
#define FW_WINDOW_MEMBER(kind, member, json_key, initial) window_value::kind member = initial;
  FW_WINDOW_KEYS(FW_WINDOW_MEMBER)
#undef FW_WINDOW_MEMBER
  bool operator==(const WindowDescriptor&) const = default;
};

struct SecurityPolicy {
  std::optional<std::string> contentSecurityPolicy;
  // Web origins whose pages count as the application's own, local origin (scheme, host and port
  // compared). The hosted application's origin is the one entry of this program.
  std::vector<Url> appOrigins;
  bool operator==(const SecurityPolicy&) const = default;
};

struct TrayDescriptor {
  std::optional<std::string> id;
  std::string iconPath;
  bool iconAsTemplate = false;
  bool menuOnLeftClick = true;
  bool showMenuOnLeftClick = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  bool operator==(const TrayDescriptor&) const = default;
};

struct BuildSettings {
  std::optional<std::string> devUrl;
  std::optional<std::string> frontendDist;
  bool operator==(const BuildSettings&) const = default;
};

struct BundleSettings {
  std::vector<std::string> bundleIcons;
  // The installer's web-view runtime setting: the runtime installed on the system, installed
  // silently where it is missing; no runtime folder ships with the program.
  std::string webviewInstallMode = "downloadBootstrapper";
  bool webviewInstallSilent = true;
  std::optional<std::string> fixedRuntimePath;
  bool operator==(const BundleSettings&) const = default;
};

struct AppSettings {
  std::string appName;
  std::string appVersion;
  std::string appIdentifier;
  std::vector<WindowDescriptor> windows;
  SecurityPolicy security;
  std::optional<TrayDescriptor> tray;
  bool globalApiInjection = false;
  BuildSettings build;
  BundleSettings bundle;
  OrderedMap<Json> pluginSettings;
  bool operator==(const AppSettings&) const = default;
};

struct PackageDescriptor {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string packageName;
  bool operator==(const PackageDescriptor&) const = default;
};

}  // namespace fw
