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

namespace fw {

// Where a window's page comes from: a page of the asset table, or an external URL.
struct WebviewUrl {
  enum class Kind { App, External } kind = Kind::App;
  std::string path = "index.html";  // Kind::App
  std::optional<Url> url;           // Kind::External
  bool operator==(const WebviewUrl&) const = default;
};

// The settings of one window, under the framework's window keys in the framework's order.
struct WindowDescriptor {
  std::string label = "main";
  bool create = true;
  WebviewUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<Json> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Window";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<std::string> theme;
  std::string titleBarStyle = "default";
  std::optional<Json> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<Json> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<std::string> backgroundColor;
  std::optional<std::string> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::string> dataStoreIdentifier;
  std::string scrollBarStyle = "default";
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;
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
