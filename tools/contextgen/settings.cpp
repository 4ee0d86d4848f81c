/*
 * Reads the application configuration into AppConfig. read_app_config first checks the base URL,
 * then builds a table of settings from it and `app.security.hosts`. It replaces every "${NAME}" in
 * the text values of a copy of the document, then reads each section in turn and refuses any
 * unknown key. Missing sections read as empty objects through section(). Windows are read key by
 * key through FW_WINDOW_KEYS, which picks the WindowReader method for each key's kind.
 */
#include "settings.hpp"

#include "fw/window_keys.hpp"

namespace contextgen {
namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// Replaces every "${NAME}" of the texts in `value` by its setting.
Result<void> substitute(const Input& in, Json& value, const Vars& vars) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    for (auto at = text.find("${"); at != std::string::npos; at = text.find("${", at)) {
      const auto end = text.find('}', at);
      if (end == std::string::npos) return refuse(in.file, "unclosed setting reference in " + tick(text));
      const auto name = text.substr(at + 2, end - at - 2);
      auto it = vars.find(name);
      if (it == vars.end()) return refuse(in.file, "unknown setting " + tick("${" + name + "}"));
      text.replace(at, end - at + 1, it->second);
      at += it->second.size();
    }
    value = text;
  } else if (value.is_structured()) {
    for (auto& item : value)
      if (auto ok = substitute(in, item, vars); !ok) return ok;
  }
  return {};
}

Result<fw::Url> parse_url(const Input& in, const std::string& text) {
  auto url = fw::Url::parse(text);
  if (!url) return refuse(in.file, "invalid URL " + tick(text) + ": " + url.error().message);
  return url;
}

// The readers of window values, one per kind of fw/window_keys.hpp.
struct WindowReader {
  // Held by reference, so the reader must not outlive the input it reports against.
  const Input& in;
  std::string where;

  // Gives messages such as "window 0: `width` is `"a"`, not a number".
  std::unexpected<fw::Error> bad(std::string_view key, const Json& v, std::string_view want) const {
    return refuse(in.file, where + ": " + tick(key) + " is " + tick(v.dump()) + ", not " + std::string(want));
  }
  Result<void> Text(std::string_view k, const Json& v, std::string& out) const {
    if (!v.is_string()) return bad(k, v, "a text");
    out = v.get<std::string>();
    return {};
  }
  Result<void> OptText(std::string_view k, const Json& v, std::optional<std::string>& out) const {
    // An explicit null clears the optional instead of being refused as the wrong type.
    if (v.is_null()) return out.reset(), Result<void>{};
    std::string s;
    if (auto ok = Text(k, v, s); !ok) return ok;
    out = std::move(s);
    return {};
  }
  Result<void> Bool(std::string_view k, const Json& v, bool& out) const {
    if (!v.is_boolean()) return bad(k, v, "true or false");
    out = v.get<bool>();
    return {};
  }
  Result<void> OptBool(std::string_view k, const Json& v, std::optional<bool>& out) const {
    if (v.is_null()) return out.reset(), Result<void>{};
    bool b = false;
    if (auto ok = Bool(k, v, b); !ok) return ok;
    out = b;
    return {};
  }
  Result<void> Num(std::string_view k, const Json& v, double& out) const {
    if (!v.is_number()) return bad(k, v, "a number");
    out = v.get<double>();
    return {};
  }
  Result<void> OptNum(std::string_view k, const Json& v, std::optional<double>& out) const {
    if (v.is_null()) return out.reset(), Result<void>{};
    double d = 0;
    if (auto ok = Num(k, v, d); !ok) return ok;
    out = d;
    return {};
  }
  // Any value other than null is taken unchecked.
  Result<void> OptJson(std::string_view, const Json& v, std::optional<Json>& out) const {
    if (v.is_null()) out.reset();
    else out = v;
    return {};
  }
  // An absolute URL is an external page; anything else a path into the asset table.
  Result<void> WebviewUrl(std::string_view k, const Json& v, fw::WebviewUrl& out) const {
    std::string text;
    if (auto ok = Text(k, v, text); !ok) return ok;
    if (text.find("://") == std::string::npos) {
      out = fw::WebviewUrl{fw::WebviewUrl::Kind::App, text, std::nullopt};
      return {};
    }
    auto url = parse_url(in, text);
    if (!url) return std::unexpected(url.error());
    out = fw::WebviewUrl{fw::WebviewUrl::Kind::External, "index.html", std::move(*url)};
    return {};
  }
  Result<void> OptUrl(std::string_view k, const Json& v, std::optional<fw::Url>& out) const {
    if (v.is_null()) return out.reset(), Result<void>{};
    std::string text;
    if (auto ok = Text(k, v, text); !ok) return ok;
    auto url = parse_url(in, text);
    if (!url) return std::unexpected(url.error());
    out = std::move(*url);
    return {};
  }
};

// Fields not named in the object keep their values from a default-constructed WindowDescriptor.
Result<fw::WindowDescriptor> read_window(const Input& in, const Json& obj, std::size_t index) {
  fw::WindowDescriptor w;
  if (!obj.is_object()) return refuse(in.file, "window " + std::to_string(index) + " is not an object");
  WindowReader r{in, "window " + std::to_string(index)};
  for (const auto& [key, value] : obj.items()) {
    // `ok` starts as an unknown-key refusal, and the expansion for a matching key overwrites it
    // with that reader's result. A key that matches no entry of FW_WINDOW_KEYS stays refused.
    Result<void> ok = refuse(in.file, r.where + " has an unknown key " + tick(key));
#define BRENVO_READ_KEY(kind, member, json_key, initial) \
  if (key == json_key) ok = r.kind(json_key, value, w.member);
    FW_WINDOW_KEYS(BRENVO_READ_KEY)
#undef BRENVO_READ_KEY
    if (!ok) return std::unexpected(ok.error());
  }
  return w;
}

Result<fw::SemVer> parse_version(const Input& in, const std::string& text) {
  auto v = fw::SemVer::parse(text);
  if (!v) return refuse(in.file, "invalid version " + tick(text) + ": " + v.error().message);
  return v;
}

// A template so that `out` can be a plain or an optional text.
template <class T>
Result<void> optional_text(const Input& in, const Json& obj, std::string_view key, std::string_view where, T& out) {
  // An absent key leaves `out` unchanged; a present key of the wrong type is refused.
  if (!obj.contains(key)) return {};
  auto t = get_text(in, obj, key, where);
  if (!t) return std::unexpected(t.error());
  out = std::move(*t);
  return {};
}

// An absent key leaves `out` at its default; only true or false is accepted.
Result<void> optional_bool(const Input& in, const Json& obj, std::string_view key, std::string_view where, bool& out) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (!it->is_boolean()) return refuse(in.file, std::string(where) + ": " + tick(key) + " is not true or false");
  out = it->get<bool>();
  return {};
}

// A missing key returns a shared static empty object, so the returned reference stays valid after
// the call.
const Json& section(const Json& doc, std::string_view key) {
  static const Json empty = Json::object();
  auto it = doc.find(key);
  return it == doc.end() ? empty : *it;
}

}  // namespace

Result<AppConfig> read_app_config(const Input& app_in, const std::string& base_url) {
  const auto base = fw::Url::parse(base_url);
  // "BASE_URL" stands in the file position of the message, since the value comes from the command
  // line.
  if (!base) return refuse("BASE_URL", "invalid URL " + tick(base_url) + ": " + base.error().message);
  if (base_url.ends_with('/')) return refuse("BASE_URL", "invalid URL " + tick(base_url) + ": ends with \"/\"");

  // Substitution works on a copy, so the caller's input keeps its "${...}" texts.
  Input in = app_in;
  Json& doc = in.doc;
  if (auto ok = only_keys(in, doc, {"productName", "version", "identifier", "package", "app", "build", "bundle", "plugins"},
                          "the configuration");
      !ok)
    return std::unexpected(ok.error());

  // Settings that texts may name: BASE_URL, then the host settings of the security section.
  Vars vars{{"BASE_URL", base_url}};
  // Host values are taken before substitution, so a "${...}" inside one is inserted into other
  // texts as it stands. A host named BASE_URL collides with the built-in setting and is refused.
  const Json hosts = section(section(section(doc, "app"), "security"), "hosts");
  for (const auto& [name, value] : hosts.items()) {
    if (!value.is_string()) return refuse(in.file, "host setting " + tick(name) + " is not a text");
    if (!vars.emplace(name, value.get<std::string>()).second)
      return refuse(in.file, "setting " + tick(name) + " inserted twice");
  }
  if (auto ok = substitute(in, doc, vars); !ok) return std::unexpected(ok.error());

  AppConfig cfg;
  fw::AppSettings& s = cfg.settings;
  // The three texts are required; their absence is refused even though every section is optional.
  for (auto [key, out] : {std::pair{"productName", &s.appName}, {"version", &s.appVersion}, {"identifier", &s.appIdentifier}}) {
    auto t = get_text(in, doc, key, "the configuration");
    if (!t) return std::unexpected(t.error());
    *out = std::move(*t);
  }
  // The version must parse as a semantic version; the parsed value becomes the package version
  // further down.
  auto version = parse_version(in, s.appVersion);
  if (!version) return std::unexpected(version.error());

  const Json& app = section(doc, "app");
  if (auto ok = only_keys(in, app, {"windows", "security", "trayIcon", "globalApiInjection", "windowIcon"}, "`app`"); !ok)
    return std::unexpected(ok.error());
  if (auto it = app.find("windows"); it != app.end()) {
    if (!it->is_array()) return refuse(in.file, "`app.windows` is not a list");
    for (std::size_t i = 0; i < it->size(); ++i) {
      auto w = read_window(in, (*it)[i], i);
      if (!w) return std::unexpected(w.error());
      // Labels must be unique, checked against every window read before this one.
      for (const auto& other : s.windows)
        if (other.label == w->label) return refuse(in.file, "window label " + tick(w->label) + " inserted twice");
      s.windows.push_back(std::move(*w));
    }
  }

  const Json& security = section(app, "security");
  if (auto ok = only_keys(in, security, {"hosts", "contentSecurityPolicy", "appOrigins"}, "`app.security`"); !ok)
    return std::unexpected(ok.error());
  if (auto it = security.find("contentSecurityPolicy"); it != security.end()) {
    // Directives joined by "; ", the name and its sources by single spaces.
    std::string policy;
    // Each directive is a list of texts: [["default-src","'self'"],["img-src","data:"]] becomes
    // "default-src 'self'; img-src data:".
    for (const auto& directive : *it) {
      if (!directive.is_array() || directive.empty())
        return refuse(in.file, "a policy directive is not a non-empty list: " + tick(directive.dump()));
      if (!policy.empty()) policy += "; ";
      for (std::size_t i = 0; i < directive.size(); ++i) {
        if (!directive[i].is_string()) return refuse(in.file, "a policy source is not a text: " + tick(directive[i].dump()));
        if (i > 0) policy += ' ';
        policy += directive[i].get<std::string>();
      }
    }
    s.security.contentSecurityPolicy = std::move(policy);
  }
  auto origins = get_texts(in, security, "appOrigins", "`app.security`");
  if (!origins) return std::unexpected(origins.error());
  for (const auto& o : *origins) {
    auto url = parse_url(in, o);
    if (!url) return std::unexpected(url.error());
    s.security.appOrigins.push_back(std::move(*url));
  }

  if (auto it = app.find("trayIcon"); it != app.end()) {
    const Json& t = *it;
    if (auto ok = only_keys(in, t, {"id", "iconPath", "iconAsTemplate", "menuOnLeftClick", "showMenuOnLeftClick", "title", "tooltip"},
                            "`app.trayIcon`");
        !ok)
      return std::unexpected(ok.error());
    fw::TrayDescriptor tray;
    auto icon = get_text(in, t, "iconPath", "`app.trayIcon`");
    if (!icon) return std::unexpected(icon.error());
    tray.iconPath = std::move(*icon);
    // All six reads run while the list is built, in order, and the first failure in list order is
    // reported.
    for (auto r : {optional_text(in, t, "id", "`app.trayIcon`", tray.id), optional_text(in, t, "title", "`app.trayIcon`", tray.title),
                   optional_text(in, t, "tooltip", "`app.trayIcon`", tray.tooltip),
                   optional_bool(in, t, "iconAsTemplate", "`app.trayIcon`", tray.iconAsTemplate),
                   optional_bool(in, t, "menuOnLeftClick", "`app.trayIcon`", tray.menuOnLeftClick),
                   optional_bool(in, t, "showMenuOnLeftClick", "`app.trayIcon`", tray.showMenuOnLeftClick)})
      if (!r) return std::unexpected(r.error());
    s.tray = std::move(tray);
  }
  if (auto ok = optional_bool(in, app, "globalApiInjection", "`app`", s.globalApiInjection); !ok)
    return std::unexpected(ok.error());
  // windowIconPath stays empty when `windowIcon` is absent, and main relies on that emptiness to
  // skip the icon.
  if (auto ok = optional_text(in, app, "windowIcon", "`app`", cfg.windowIconPath); !ok) return std::unexpected(ok.error());

  const Json& build = section(doc, "build");
  if (auto ok = only_keys(in, build, {"devUrl", "frontendDist"}, "`build`"); !ok) return std::unexpected(ok.error());
  for (auto r : {optional_text(in, build, "devUrl", "`build`", s.build.devUrl),
                 optional_text(in, build, "frontendDist", "`build`", s.build.frontendDist)})
    if (!r) return std::unexpected(r.error());

  const Json& bundle = section(doc, "bundle");
  if (auto ok = only_keys(in, bundle, {"icon", "webviewInstallMode", "webviewInstallSilent", "fixedRuntimePath"}, "`bundle`"); !ok)
    return std::unexpected(ok.error());
  auto icons = get_texts(in, bundle, "icon", "`bundle`");
  if (!icons) return std::unexpected(icons.error());
  s.bundle.bundleIcons = std::move(*icons);
  for (auto r : {optional_text(in, bundle, "webviewInstallMode", "`bundle`", s.bundle.webviewInstallMode),
                 optional_bool(in, bundle, "webviewInstallSilent", "`bundle`", s.bundle.webviewInstallSilent),
                 optional_text(in, bundle, "fixedRuntimePath", "`bundle`", s.bundle.fixedRuntimePath)})
    if (!r) return std::unexpected(r.error());

  // Plugin settings are stored as their JSON values after substitution, with no check of their
  // keys.
  for (const auto& [plugin, value] : section(doc, "plugins").items()) s.pluginSettings.insert(plugin, value);

  const Json& package = section(doc, "package");
  if (auto ok = only_keys(in, package, {"authors", "description", "packageName"}, "`package`"); !ok)
    return std::unexpected(ok.error());
  // The package name is the product name; the three fields below are required, so a missing
  // `package` section is refused at `authors`.
  cfg.package.name = s.appName;
  cfg.package.version = std::move(*version);
  for (auto [key, out] : {std::pair{"authors", &cfg.package.authors}, {"description", &cfg.package.description},
                          {"packageName", &cfg.package.packageName}}) {
    auto t = get_text(in, package, key, "`package`");
    if (!t) return std::unexpected(t.error());
    *out = std::move(*t);
  }
  return cfg;
}

}  // namespace contextgen
