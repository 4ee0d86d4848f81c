/*
 * Turns a built fw::AppContext into one nlohmann ordered_json document and answers a single access
 * check against it. Each helper in the anonymous namespace converts one part: manifests, grant
 * table, settings with their windows, and icons. context_to_json puts those parts together in a
 * fixed key order. Absent optionals become JSON null, and fw::Json values are copied by dumping
 * them to text and parsing that text. Icons and scripts are reported only by their sizes, never by
 * their bytes.
 */
#include "context_json.hpp"

#include "fw/call_texts.hpp"
#include "fw/origin.hpp"
#include "fw/window_keys.hpp"

namespace brenvo {
namespace {

// Writes the contained value, or null when empty. For Url and Json the exact-match overloads below
// are chosen instead, so they write the URL's text and a re-parsed copy.
template <class T>
OrderedJson opt(const std::optional<T>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}
OrderedJson opt(const std::optional<fw::Url>& v) { return v ? OrderedJson(v->str()) : OrderedJson(nullptr); }
OrderedJson opt(const std::optional<fw::Json>& v) {
  return v ? OrderedJson::parse(v->dump()) : OrderedJson(nullptr);
}

// Round-trips through text, so the result is an ordered_json whose key order is the order of the
// dumped text.
OrderedJson json(const fw::Json& v) { return OrderedJson::parse(v.dump()); }

OrderedJson scope_list(const std::vector<fw::ScopeEntry>& list) {
  OrderedJson out = OrderedJson::array();
  for (const auto& e : list) out.push_back(json(e));
  return out;
}
// Keeps "absent" apart from "empty": a missing list becomes null, while a present but empty list
// becomes [].
OrderedJson scope_list(const std::optional<std::vector<fw::ScopeEntry>>& list) {
  return list ? scope_list(*list) : OrderedJson(nullptr);
}

OrderedJson group(const fw::PermissionGroup& g) {
  return {{"identifier", g.identifier}, {"description", g.description}, {"members", g.members}};
}

// Each manifest becomes one array element, with its map key stored under "key". The ids of the
// inner permission and group maps are not written, because each entry writes its own identifier
// field.
OrderedJson manifests(const fw::ManifestMap& map) {
  OrderedJson out = OrderedJson::array();
  for (const auto& [key, m] : map) {
    OrderedJson permissions = OrderedJson::array();
    for (const auto& [id, e] : m.permissions)
      permissions.push_back({{"identifier", e.identifier},
                             {"commandsAllow", e.commandsAllow},
                             {"commandsDeny", e.commandsDeny},
                             {"scopeAllow", scope_list(e.scopeAllow)},
                             {"scopeDeny", scope_list(e.scopeDeny)}});
    OrderedJson groups = OrderedJson::array();
    for (const auto& [id, g] : m.groups) groups.push_back(group(g));
    // defaultGroup is written as null when the manifest has none.
    out.push_back({{"key", key},
                   {"defaultGroup", m.defaultGroup ? group(*m.defaultGroup) : OrderedJson(nullptr)},
                   {"globalScopeSchema", opt(m.globalScopeSchema)},
                   {"permissions", std::move(permissions)},
                   {"groups", std::move(groups)}});
  }
  return out;
}

OrderedJson patterns(const std::vector<fw::GlobPattern>& list) {
  OrderedJson out = OrderedJson::array();
  for (const auto& p : list) out.push_back(p.text());
  return out;
}

// A grant's origin is written as the string "local" unless the variant holds a RemoteOrigin. In
// that case it becomes an object, for example {"remote": <url>}. Each map key becomes a {"key",
// "grants"} element, in map order.
OrderedJson grant_map(const fw::OrderedMap<std::vector<fw::CommandGrant>>& map) {
  OrderedJson out = OrderedJson::array();
  for (const auto& [key, list] : map) {
    OrderedJson grants = OrderedJson::array();
    for (const auto& g : list) {
      OrderedJson origin = "local";
      if (const auto* remote = std::get_if<fw::RemoteOrigin>(&g.origin)) origin = {{"remote", remote->url}};
      grants.push_back({{"origin", std::move(origin)},
                        {"windowPatterns", patterns(g.windowPatterns)},
                        {"webviewPatterns", patterns(g.webviewPatterns)},
                        {"scopeId", opt(g.scopeId)}});
    }
    out.push_back({{"key", key}, {"grants", std::move(grants)}});
  }
  return out;
}

// Command scopes are labelled by "id" and global scopes by "module". Both keep the order of their
// maps.
OrderedJson grants(const fw::GrantTable& table) {
  OrderedJson command_scopes = OrderedJson::array();
  for (const auto& [id, s] : table.commandScopes)
    command_scopes.push_back({{"id", id}, {"allow", scope_list(s.allow)}, {"deny", scope_list(s.deny)}});
  OrderedJson global_scopes = OrderedJson::array();
  for (const auto& [module, s] : table.globalScopes)
    global_scopes.push_back({{"module", module}, {"allow", scope_list(s.allow)}, {"deny", scope_list(s.deny)}});
  return {{"allowedCommands", grant_map(table.allowedCommands)},
          {"deniedCommands", grant_map(table.deniedCommands)},
          {"commandScopes", std::move(command_scopes)},
          {"globalScopes", std::move(global_scopes)},
          {"hasAppManifest", table.hasAppManifest}};
}

// One writer per kind of value in fw/window_keys.hpp.
OrderedJson window_value(const std::string& v) { return v; }
OrderedJson window_value(bool v) { return v; }
OrderedJson window_value(double v) { return v; }
// An External URL writes its URL text, and every other kind writes the path. For External, url
// must be set, because it is dereferenced.
OrderedJson window_value(const fw::WebviewUrl& v) {
  return v.kind == fw::WebviewUrl::Kind::External ? OrderedJson(v.url->str()) : OrderedJson(v.path);
}
// Optional window keys defer to opt, so an unset key is written as null rather than left out.
template <class T>
OrderedJson window_value(const std::optional<T>& v) {
  return opt(v);
}

// FW_WINDOW_KEYS expands the macro once per key and writes each member under its JSON key; the
// kind and initial arguments are ignored. Because ordered_json keeps insertion order, the output
// follows the list's order. A key whose member has a new type needs a matching window_value
// overload.
OrderedJson window(const fw::WindowDescriptor& w) {
  OrderedJson out = OrderedJson::object();
#define BRENVO_DUMP_WINDOW_KEY(kind, member, json_key, initial) out[json_key] = window_value(w.member);
  FW_WINDOW_KEYS(BRENVO_DUMP_WINDOW_KEY)
#undef BRENVO_DUMP_WINDOW_KEY
  return out;
}

// tray stays null when the app has no tray. Plugin settings become {"key", "value"} pairs, in the
// map's order.
OrderedJson settings(const fw::AppSettings& s) {
  OrderedJson windows = OrderedJson::array();
  for (const auto& w : s.windows) windows.push_back(window(w));
  OrderedJson origins = OrderedJson::array();
  for (const auto& o : s.security.appOrigins) origins.push_back(o.str());
  OrderedJson tray = nullptr;
  if (s.tray)
    tray = {{"id", opt(s.tray->id)},
            {"iconPath", s.tray->iconPath},
            {"iconAsTemplate", s.tray->iconAsTemplate},
            {"menuOnLeftClick", s.tray->menuOnLeftClick},
            {"showMenuOnLeftClick", s.tray->showMenuOnLeftClick},
            {"title", opt(s.tray->title)},
            {"tooltip", opt(s.tray->tooltip)}};
  OrderedJson plugins = OrderedJson::array();
  for (const auto& [name, value] : s.pluginSettings) plugins.push_back({{"key", name}, {"value", json(value)}});
  return {{"appName", s.appName},
          {"appVersion", s.appVersion},
          {"appIdentifier", s.appIdentifier},
          {"windows", std::move(windows)},
          {"security", {{"contentSecurityPolicy", opt(s.security.contentSecurityPolicy)}, {"appOrigins", std::move(origins)}}},
          {"tray", std::move(tray)},
          {"globalApiInjection", s.globalApiInjection},
          {"build", {{"devUrl", opt(s.build.devUrl)}, {"frontendDist", opt(s.build.frontendDist)}}},
          {"bundle",
           {{"bundleIcons", s.bundle.bundleIcons},
            {"webviewInstallMode", s.bundle.webviewInstallMode},
            {"webviewInstallSilent", s.bundle.webviewInstallSilent},
            {"fixedRuntimePath", opt(s.bundle.fixedRuntimePath)}}},
          {"pluginSettings", std::move(plugins)}};
}

// Only the dimensions and the pixel buffer's byte count are written. For example, a 16 x 16 icon
// with 1024 pixel bytes gives {"width":16,"height":16,"bytes":1024}.
OrderedJson image(const std::optional<fw::IconImage>& icon) {
  if (!icon) return nullptr;
  return {{"width", icon->width}, {"height", icon->height}, {"bytes", icon->pixels.size()}};
}

}  // namespace

// "scripts" is null when globalApiScripts is absent, and [] when it is present but holds no
// scripts. Each script is reported only by its size.
OrderedJson context_to_json(const fw::AppContext& context) {
  const auto& p = context.package;
  OrderedJson scripts = OrderedJson::array();
  if (context.globalApiScripts)
    for (auto script : *context.globalApiScripts) scripts.push_back({{"bytes", script.size()}});
  return {{"manifests", manifests(context.authority.manifests())},
          {"grants", grants(context.authority.grants())},
          {"settings", settings(context.settings)},
          {"package",
           {{"name", p.name},
            {"version", p.version.str()},
            {"authors", p.authors},
            {"description", p.description},
            {"packageName", p.packageName}}},
          {"icons",
           {{"app", context.appIcon ? OrderedJson{{"bytes", context.appIcon->size()}} : OrderedJson(nullptr)},
            {"window", image(context.windowIcon)},
            {"tray", image(context.trayImage)}}},
          {"scripts", context.globalApiScripts ? std::move(scripts) : OrderedJson(nullptr)}};
}

// The policy is built from the app origins alone, and the page URL is classified against it before
// the authority is asked. A rejected call returns the ACL rejection text for the command. An
// admitted one reports how many grants it used; for example, two matching grants give "admitted
// 2".
std::string check_answer(const fw::AppContext& context, std::string_view command, std::string_view window,
                         std::string_view webview, std::string_view page_url) {
  fw::OriginPolicy policy;
  policy.app_origins = context.settings.security.appOrigins;
  const fw::OriginKind origin = fw::classify_origin(page_url, policy);
  const auto decision = context.authority.check_call_access(command, window, webview, origin);
  if (!decision.goes_on()) return fw::texts::not_allowed_by_acl(command);
  return "admitted " + std::to_string(decision.grants.size());
}

}  // namespace brenvo
