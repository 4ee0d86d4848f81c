/*
 * Turns the generated constant tables into one fw::AppContext: make_settings, make_package,
 * make_manifests and make_grants each walk their part of the tables namespace and copy every view
 * into owned strings, JSON values and vectors, and the manifests and grants are then moved into an
 * AccessAuthority. Every constant that needs parsing (URLs, the version, glob patterns) passes
 * through expect, so a bad one throws ContextBuildError and no partial context is returned. The
 * asset table is taken by unique_ptr, and the rvalue overload boxes it first. Each call builds a
 * fresh context and keeps no state between calls.
 */
#include <string>
#include <utility>
#include <vector>

#include "brenvo/context.hpp"
#include "page_scripts.hpp"
#include "tables.hpp"

namespace brenvo {
namespace {

namespace t = tables;

// Prefixes the parse error so a broken build is told apart from other runtime errors.
[[noreturn]] void broken_constant(const fw::Error& error) {
  throw ContextBuildError("invalid compiled-in constant: " + error.message);
}

// Unwraps a parsed constant or throws through broken_constant.
template <class T>
T expect(fw::Result<T> value) {
  if (!value) broken_constant(value.error());
  return std::move(*value);
}

std::vector<std::string> to_strings(t::Texts texts) { return {texts.begin(), texts.end()}; }

std::optional<std::string> to_string(const t::OptText& text) {
  return text ? std::optional<std::string>(std::in_place, *text) : std::nullopt;
}

// Recursive; an Object pairs keys[i] with items[i], e.g. keys {"a","b"} and items {1, true} give
// {"a":1,"b":true}. A repeated key keeps its last value, since each assignment overwrites.
fw::Json to_json(const t::JsonNode& node) {
  using K = t::JsonNode::Kind;
  switch (node.kind) {
    case K::Null:
      return nullptr;
    case K::Bool:
      return node.boolean;
    case K::Integer:
      return node.integer;
    case K::Unsigned:
      return node.natural;
    case K::Float:
      return node.number;
    case K::String:
      return std::string(node.text);
    case K::Array: {
      fw::Json array = fw::Json::array();
      for (const auto& item : node.items) array.push_back(to_json(item));
      return array;
    }
    case K::Object: {
      fw::Json object = fw::Json::object();
      for (std::size_t i = 0; i < node.items.size(); ++i) object[std::string(node.keys[i])] = to_json(node.items[i]);
      return object;
    }
  }
  // Reached only for a kind value outside the enum.
  return nullptr;
}

// An absent list stays nullopt, distinct from an empty list, which gives an empty vector.
std::optional<std::vector<fw::ScopeEntry>> to_scope(const std::optional<t::JsonList>& list) {
  if (!list) return std::nullopt;
  std::vector<fw::ScopeEntry> out;
  out.reserve(list->size());
  for (const auto& node : *list) out.push_back(to_json(node));
  return out;
}

// The spans convert to engaged optionals, so to_scope returns a value here and both dereferences
// hold.
fw::ScopeRecord to_scope_record(t::JsonList allow, t::JsonList deny) {
  return fw::ScopeRecord{*to_scope(allow), *to_scope(deny)};
}

// Window values, one converter per kind of fw/window_keys.hpp.
std::string Text(t::Text v) { return std::string(v); }
std::optional<std::string> OptText(const t::OptText& v) { return to_string(v); }
bool Bool(bool v) { return v; }
std::optional<bool> OptBool(std::optional<bool> v) { return v; }
double Num(double v) { return v; }
std::optional<double> OptNum(std::optional<double> v) { return v; }
std::optional<fw::Json> OptJson(const t::OptJson& v) { return v ? std::optional(to_json(*v)) : std::nullopt; }
// An external entry must parse as a URL or the build throws; otherwise the text is kept as an
// asset path and the kind is left at its default.
fw::WebviewUrl WebviewUrl(const t::WebviewUrl& v) {
  fw::WebviewUrl url;
  if (v.external) {
    url.kind = fw::WebviewUrl::Kind::External;
    url.url = expect(fw::Url::parse(v.text));
  } else {
    url.path = std::string(v.text);
  }
  return url;
}
std::optional<fw::Url> OptUrl(const t::OptUrl& v) {
  return v ? std::optional(expect(fw::Url::parse(*v))) : std::nullopt;
}

// The macro expands to one w.member = kind(d.member) per window key, so every kind named in
// FW_WINDOW_KEYS needs a converter of that exact name above.
fw::WindowDescriptor make_window(const t::Window& d) {
  fw::WindowDescriptor w;
#define BRENVO_COPY_KEY(kind, member, json_key, initial) w.member = kind(d.member);
  FW_WINDOW_KEYS(BRENVO_COPY_KEY)
#undef BRENVO_COPY_KEY
  return w;
}

fw::AppSettings make_settings() {
  const t::Settings& d = t::settings;
  fw::AppSettings s;
  s.appName = std::string(d.appName);
  s.appVersion = std::string(d.appVersion);
  s.appIdentifier = std::string(d.appIdentifier);
  s.windows.reserve(d.windows.size());
  for (const auto& w : d.windows) s.windows.push_back(make_window(w));
  s.security.contentSecurityPolicy = to_string(d.contentSecurityPolicy);
  s.security.appOrigins.reserve(d.appOrigins.size());
  // Each app origin is parsed; one bad URL aborts the whole build.
  for (auto origin : d.appOrigins) s.security.appOrigins.push_back(expect(fw::Url::parse(origin)));
  // The tray descriptor is set only when the tables carry one.
  if (d.tray) {
    const t::Tray& tray = *d.tray;
    s.tray = fw::TrayDescriptor{to_string(tray.id),         std::string(tray.iconPath), tray.iconAsTemplate,
                                tray.menuOnLeftClick,       tray.showMenuOnLeftClick,   to_string(tray.title),
                                to_string(tray.tooltip)};
  }
  s.globalApiInjection = d.globalApiInjection;
  s.build = fw::BuildSettings{to_string(d.devUrl), to_string(d.frontendDist)};
  s.bundle = fw::BundleSettings{to_strings(d.bundleIcons), std::string(d.webviewInstallMode), d.webviewInstallSilent,
                                to_string(d.fixedRuntimePath)};
  for (const auto& plugin : d.pluginSettings) s.pluginSettings.insert(std::string(plugin.plugin), to_json(plugin.value));
  return s;
}

// The version string must parse as SemVer or the build throws.
fw::PackageDescriptor make_package() {
  const t::Package& d = t::package;
  return fw::PackageDescriptor{std::string(d.name), expect(fw::SemVer::parse(d.version)), std::string(d.authors),
                               std::string(d.description), std::string(d.packageName)};
}

fw::PermissionGroup make_group(const t::Group& g) {
  return fw::PermissionGroup{std::string(g.identifier), std::string(g.description), to_strings(g.members)};
}

fw::ManifestMap make_manifests() {
  fw::ManifestMap map;
  // Each manifest's permissions are keyed by their own identifier, its groups likewise, and the
  // manifest by its table key.
  for (const auto& m : t::manifests) {
    fw::PermissionManifest manifest;
    if (m.defaultGroup) manifest.defaultGroup = make_group(*m.defaultGroup);
    for (const auto& e : m.permissions)
      manifest.permissions.insert(std::string(e.identifier),
                                  fw::PermissionEntry{std::string(e.identifier), to_strings(e.commandsAllow),
                                                      to_strings(e.commandsDeny), to_scope(e.scopeAllow),
                                                      to_scope(e.scopeDeny)});
    for (const auto& g : m.groups) manifest.groups.insert(std::string(g.identifier), make_group(g));
    map.insert(std::string(m.key), std::move(manifest));
  }
  return map;
}

// Each grant compiles its own patterns, once, here.
std::vector<fw::GlobPattern> compile_patterns(t::Texts texts) {
  std::vector<fw::GlobPattern> patterns;
  patterns.reserve(texts.size());
  // Compiled once per grant; two grants with the same pattern text each hold their own copy.
  for (auto text : texts) patterns.push_back(expect(fw::GlobPattern::compile(text)));
  return patterns;
}

// A grant's origin is local unless it is marked remote, then it carries the remote URL pattern
// text; scopeId is passed through unchanged.
fw::OrderedMap<std::vector<fw::CommandGrant>> make_grant_map(std::span<const t::GrantList> lists) {
  fw::OrderedMap<std::vector<fw::CommandGrant>> map;
  for (const auto& list : lists) {
    std::vector<fw::CommandGrant> grants;
    grants.reserve(list.grants.size());
    for (const auto& g : list.grants) {
      fw::OriginKind origin = fw::LocalOrigin{};
      if (g.remote) origin = fw::RemoteOrigin{std::string(g.remoteUrl)};
      grants.push_back(fw::CommandGrant{std::move(origin), compile_patterns(g.windowPatterns),
                                        compile_patterns(g.webviewPatterns), g.scopeId});
    }
    map.insert(std::string(list.key), std::move(grants));
  }
  return map;
}

fw::GrantTable make_grants() {
  fw::GrantTable table;
  table.allowedCommands = make_grant_map(t::allowedCommands);
  table.deniedCommands = make_grant_map(t::deniedCommands);
  // Command scopes are keyed by their numeric id, global scopes by module name.
  for (const auto& scope : t::commandScopes) table.commandScopes.emplace(scope.id, to_scope_record(scope.allow, scope.deny));
  for (const auto& scope : t::globalScopes)
    table.globalScopes.insert(std::string(scope.module), to_scope_record(scope.allow, scope.deny));
  table.hasAppManifest = t::hasAppManifest;
  return table;
}

// Absent images give nullopt; present ones hand the pixel, size and PNG fields to IconImage.
std::optional<fw::IconImage> icon(const std::optional<t::Image>& image) {
  if (!image) return std::nullopt;
  return fw::IconImage{image->pixels, image->width, image->height, image->png};
}

}  // namespace

// The script list keeps core first, since the other four scripts extend the object it defines.
fw::AppContext build_app_context(std::unique_ptr<fw::AssetTable> assets) {
  fw::AppSettings settings = make_settings();
  std::unique_ptr<fw::AssetTable> boxed = std::move(assets);
  fw::PackageDescriptor package = make_package();
  fw::ManifestMap manifests = make_manifests();
  fw::GrantTable grants = make_grants();
  fw::AccessAuthority authority(std::move(manifests), std::move(grants));
  return fw::AppContext{
      std::move(settings),
      std::move(package),
      std::nullopt,
      icon(t::windowIcon),
      icon(t::trayImage),
      std::move(authority),
      std::move(boxed),
      std::vector<std::string_view>{scripts::core, scripts::dialog, scripts::fs, scripts::shell, scripts::window_state},
  };
}

// Moves the table into a new heap box and forwards, so both overloads build the same context.
fw::AppContext build_app_context(fw::AssetTable&& assets) {
  return build_app_context(std::make_unique<fw::AssetTable>(std::move(assets)));
}

}  // namespace brenvo
