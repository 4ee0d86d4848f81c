#include "emit.hpp"

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

#include "fw/window_keys.hpp"

namespace contextgen {
namespace {

constexpr std::string_view banner =
    "// generated, do not edit: written at build time by brenvo-contextgen from config/app.json,\n"
    "// config/capabilities/ and framework/permissions/.\n";

std::string str(std::string_view v) { return std::string(v); }
std::string str(const std::string& v) { return v; }
std::string str(const char* v) { return v; }
std::string str(std::uint64_t v) { return std::to_string(v); }
std::string str(std::int64_t v) { return std::to_string(v); }
std::string str(std::uint32_t v) { return std::to_string(v); }

// Concatenates texts and numbers.
template <class... A>
std::string cat(const A&... parts) {
  std::string out;
  ((out += str(parts)), ...);
  return out;
}

// std::format's "{}" placeholders, "{{" and "}}", over texts and numbers.
template <class... A>
std::string fmt(std::string_view pattern, const A&... args) {
  const std::string texts[] = {str(args)..., ""};
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{{") == 0 || pattern.compare(i, 2, "}}") == 0) {
      out += pattern[i++];
    } else if (pattern.compare(i, 2, "{}") == 0) {
      out += texts[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string octal(unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
  return buf;
}

// A C++ string literal of `text`; control bytes as octal escapes, UTF-8 kept as it is.
std::string lit(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += octal(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string number(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, end);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string boolean(bool b) { return b ? "true" : "false"; }

std::string ident(std::string_view key) {
  std::string out;
  for (char c : key) out += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
  return out;
}

// Collects the pools (texts, JSON arrays, grants) that the tables point into.
class Pools {
 public:
  // A view of `list` inside the text pool; equal lists share their place.
  std::string texts(const std::vector<std::string>& list) {
    if (list.empty()) return "{}";
    auto [it, fresh] = text_lists_.try_emplace(list, text_.size());
    if (fresh) text_.insert(text_.end(), list.begin(), list.end());
    return cat("texts(", std::uint64_t{it->second}, ", ", std::uint64_t{list.size()}, ")");
  }

  std::string json(const fw::Json& v) {
    using K = fw::Json::value_t;
    switch (v.type()) {
      case K::null:
      case K::discarded:
        return "{.kind = JsonNode::Kind::Null}";
      case K::boolean:
        return "{.kind = JsonNode::Kind::Bool, .boolean = " + boolean(v.get<bool>()) + "}";
      case K::number_integer:
        return cat("{.kind = JsonNode::Kind::Integer, .integer = ", v.get<std::int64_t>(), "}");
      case K::number_unsigned:
        return cat("{.kind = JsonNode::Kind::Unsigned, .natural = ", v.get<std::uint64_t>(), "u}");
      case K::number_float:
        return "{.kind = JsonNode::Kind::Float, .number = " + number(v.get<double>()) + "}";
      case K::string:
        return "{.kind = JsonNode::Kind::String, .text = " + lit(v.get<std::string>()) + "}";
      case K::binary:
      case K::array: {
        std::vector<fw::Json> items(v.begin(), v.end());
        return "{.kind = JsonNode::Kind::Array, .items = " + json_list(items) + "}";
      }
      case K::object: {
        std::vector<std::string> keys;
        std::vector<fw::Json> items;
        for (const auto& [k, item] : v.items()) {
          keys.push_back(k);
          items.push_back(item);
        }
        return "{.kind = JsonNode::Kind::Object, .keys = " + texts(keys) + ", .items = " + json_list(items) + "}";
      }
    }
    return "{}";
  }

  // A view of a list of JSON values; its nodes are defined ahead of the tables.
  std::string json_list(const std::vector<fw::Json>& list) {
    if (list.empty()) return "JsonList{}";
    std::string body;
    for (const auto& v : list) body += "    " + json(v) + ",\n";
    auto [it, fresh] = json_arrays_.try_emplace(body, cat("json_", std::uint64_t{json_arrays_.size()}));
    if (fresh) json_defs_ += "constexpr JsonNode " + it->second + "[] = {\n" + body + "};\n";
    return "JsonList{" + it->second + "}";
  }

  std::string grants(const std::vector<fw::CommandGrant>& list) {
    std::vector<std::string> rendered;
    for (const auto& g : list) {
      std::vector<std::string> windows, webviews;
      for (const auto& p : g.windowPatterns) windows.push_back(p.text());
      for (const auto& p : g.webviewPatterns) webviews.push_back(p.text());
      const auto* remote = std::get_if<fw::RemoteOrigin>(&g.origin);
      rendered.push_back(cat("{", boolean(remote != nullptr), ", ", lit(remote ? remote->url : ""), ", ", texts(windows), ", ",
                             texts(webviews), ", ", g.scopeId ? cat(*g.scopeId, "u") : "std::nullopt", "}"));
    }
    auto [it, fresh] = grant_lists_.try_emplace(rendered, grant_.size());
    if (fresh) grant_.insert(grant_.end(), rendered.begin(), rendered.end());
    return cat("grants(", std::uint64_t{it->second}, ", ", std::uint64_t{list.size()}, ")");
  }

  std::string definitions() const {
    std::string out = "constexpr std::string_view text_pool[] = {\n";
    for (std::size_t i = 0; i < text_.size(); ++i) out += cat("    /* ", std::uint64_t{i}, " */ ", lit(text_[i]), ",\n");
    out += "};\n";
    out += "constexpr Texts texts(std::size_t at, std::size_t n) { return {text_pool + at, n}; }\n\n";
    out += json_defs_;
    out += "\n// Grants, shared where several keys hold equal lists; the builder copies them per key.\n";
    out += "constexpr Grant grant_pool[] = {\n";
    for (const auto& g : grant_) out += "    " + g + ",\n";
    if (grant_.empty()) out += "    {},\n";
    out += "};\n";
    out += "constexpr std::span<const Grant> grants(std::size_t at, std::size_t n) { return {grant_pool + at, n}; }\n";
    return out;
  }

 private:
  std::vector<std::string> text_;
  std::map<std::vector<std::string>, std::size_t> text_lists_;
  std::map<std::string, std::string> json_arrays_;
  std::string json_defs_;
  std::vector<std::string> grant_;
  std::map<std::vector<std::string>, std::size_t> grant_lists_;
};

std::string opt_text(const std::optional<std::string>& v) { return v ? lit(*v) : "std::nullopt"; }

// Window values, one writer per kind of fw/window_keys.hpp.
struct WindowWriter {
  Pools& pools;
  std::string Text(const std::string& v) { return lit(v); }
  std::string OptText(const std::optional<std::string>& v) { return opt_text(v); }
  std::string Bool(bool v) { return boolean(v); }
  std::string OptBool(const std::optional<bool>& v) { return v ? boolean(*v) : "std::nullopt"; }
  std::string Num(double v) { return number(v); }
  std::string OptNum(const std::optional<double>& v) { return v ? number(*v) : "std::nullopt"; }
  std::string OptJson(const std::optional<fw::Json>& v) { return v ? "JsonNode" + pools.json(*v) : "std::nullopt"; }
  std::string WebviewUrl(const fw::WebviewUrl& v) {
    const bool external = v.kind == fw::WebviewUrl::Kind::External;
    return "{" + boolean(external) + ", " + lit(external ? v.url->str() : v.path) + "}";
  }
  std::string OptUrl(const std::optional<fw::Url>& v) { return v ? lit(v->str()) : "std::nullopt"; }
};

std::string emit_settings(const AppConfig& app, Pools& pools) {
  const fw::AppSettings& s = app.settings;
  std::string out = "constexpr Window window_table[] = {\n";
  WindowWriter w{pools};
  for (const auto& window : s.windows) {
    out += "    {\n";
#define BRENVO_WRITE_KEY(kind, member, json_key, initial) out += "        ." #member " = " + w.kind(window.member) + ",\n";
    FW_WINDOW_KEYS(BRENVO_WRITE_KEY)
#undef BRENVO_WRITE_KEY
    out += "    },\n";
  }
  if (s.windows.empty()) out += "    {},\n";
  out += "};\n\n";

  std::vector<std::string> origins;
  for (const auto& o : s.security.appOrigins) origins.push_back(o.str());
  std::string plugins = "constexpr PluginSetting plugin_table[] = {\n";
  for (const auto& [name, value] : s.pluginSettings) plugins += "    {" + lit(name) + ", " + pools.json(value) + "},\n";
  if (s.pluginSettings.empty()) plugins += "    {},\n";
  out += plugins + "};\n\n";

  std::string tray = "std::nullopt";
  if (s.tray) {
    const auto& t = *s.tray;
    tray = "Tray{\n        .id = " + opt_text(t.id) + ",\n        .iconPath = " + lit(t.iconPath) +
           ",\n        .iconAsTemplate = " + boolean(t.iconAsTemplate) + ",\n        .menuOnLeftClick = " +
           boolean(t.menuOnLeftClick) + ",\n        .showMenuOnLeftClick = " + boolean(t.showMenuOnLeftClick) +
           ",\n        .title = " + opt_text(t.title) + ",\n        .tooltip = " + opt_text(t.tooltip) + ",\n    }";
  }
  const auto& b = s.bundle;
  out += fmt(
      "}}  // namespace\n\n"
      "constinit const Settings settings{{\n"
      "    .appName = {},\n    .appVersion = {},\n    .appIdentifier = {},\n"
      "    .windows = {},\n"
      "    .contentSecurityPolicy = {},\n    .appOrigins = {},\n"
      "    .tray = {},\n"
      "    .globalApiInjection = {},\n"
      "    .devUrl = {},\n    .frontendDist = {},\n"
      "    .bundleIcons = {},\n    .webviewInstallMode = {},\n    .webviewInstallSilent = {},\n"
      "    .fixedRuntimePath = {},\n"
      "    .pluginSettings = {},\n"
      "}};\n\n",
      lit(s.appName), lit(s.appVersion), lit(s.appIdentifier),
      s.windows.empty() ? "std::span<const Window>{}" : "std::span<const Window>{window_table}",
      opt_text(s.security.contentSecurityPolicy), pools.texts(origins), tray, boolean(s.globalApiInjection),
      opt_text(s.build.devUrl), opt_text(s.build.frontendDist), pools.texts(b.bundleIcons), lit(b.webviewInstallMode),
      boolean(b.webviewInstallSilent), opt_text(b.fixedRuntimePath),
      s.pluginSettings.empty() ? "std::span<const PluginSetting>{}" : "std::span<const PluginSetting>{plugin_table}");
  const auto& p = app.package;
  out += fmt(
      "constinit const Package package{{\n    .name = {},\n    .version = {},\n    .authors = {},\n"
      "    .description = {},\n    .packageName = {},\n}};\n\n",
      lit(p.name), lit(p.version.str()), lit(p.authors), lit(p.description), lit(p.packageName));
  return out;
}

std::string scope_list(Pools& pools, const std::optional<std::vector<fw::ScopeEntry>>& list) {
  return list ? pools.json_list(*list) : "std::nullopt";
}

std::string emit_manifests(const fw::ManifestMap& manifests, Pools& pools) {
  std::string out;
  std::string table = "constexpr Manifest manifest_table[] = {\n";
  for (const auto& [key, m] : manifests) {
    const std::string name = ident(key);
    out += "// " + key + ": " + std::to_string(m.permissions.size()) + " permissions, " +
           std::to_string(m.groups.size()) + " groups\n";
    std::string permissions = "{}";
    if (!m.permissions.empty()) {
      out += "constexpr Entry " + name + "_permissions[] = {\n";
      for (const auto& [id, e] : m.permissions)
        out += "    {" + lit(e.identifier) + ", " + pools.texts(e.commandsAllow) + ", " + pools.texts(e.commandsDeny) + ", " +
               scope_list(pools, e.scopeAllow) + ", " + scope_list(pools, e.scopeDeny) + "},\n";
      out += "};\n";
      permissions = name + "_permissions";
    }
    std::string groups = "{}";
    if (!m.groups.empty()) {
      out += "constexpr Group " + name + "_groups[] = {\n";
      for (const auto& [id, g] : m.groups)
        out += "    {" + lit(g.identifier) + ", " + lit(g.description) + ", " + pools.texts(g.members) + "},\n";
      out += "};\n";
      groups = name + "_groups";
    }
    out += "\n";
    const std::string def = m.defaultGroup ? "Group{" + lit(m.defaultGroup->identifier) + ", " +
                                                 lit(m.defaultGroup->description) + ", " +
                                                 pools.texts(m.defaultGroup->members) + "}"
                                           : "std::nullopt";
    table += "    {" + lit(key) + ", " + def + ", " + permissions + ", " + groups + "},\n";
  }
  if (manifests.empty()) table += "    {},\n";
  return out + table + "};\n\n";
}

std::string emit_grant_map(std::string_view name, const fw::OrderedMap<std::vector<fw::CommandGrant>>& map, Pools& pools) {
  std::string out = "constexpr GrantList " + std::string(name) + "_table[] = {\n";
  for (const auto& [key, list] : map) out += "    {" + lit(key) + ", " + pools.grants(list) + "},\n";
  if (map.empty()) out += "    {},\n";
  return out + "};\n";
}

}  // namespace

std::string emit_tables(const AppConfig& app, const fw::ManifestMap& manifests, const fw::GrantTable& grants) {
  Pools pools;
  std::string body = emit_manifests(manifests, pools);
  body += "// " + std::to_string(grants.allowedCommands.size()) + " allowed command keys\n";
  body += emit_grant_map("allowed", grants.allowedCommands, pools);
  body += emit_grant_map("denied", grants.deniedCommands, pools);
  body += "constexpr CommandScope command_scope_table[] = {\n";
  for (const auto& [id, scope] : grants.commandScopes)
    body += fmt("    {{{}u, {}, {}}},\n", id, pools.json_list(scope.allow), pools.json_list(scope.deny));
  if (grants.commandScopes.empty()) body += "    {},\n";
  body += "};\nconstexpr GlobalScope global_scope_table[] = {\n";
  for (const auto& [module, scope] : grants.globalScopes)
    body += "    {" + lit(module) + ", " + pools.json_list(scope.allow) + ", " + pools.json_list(scope.deny) + "},\n";
  if (grants.globalScopes.empty()) body += "    {},\n";
  body += "};\n\n";

  std::string tail = emit_settings(app, pools);
  const auto span_of = [](std::string_view type, std::string_view table, std::size_t n) {
    return n == 0 ? fmt("std::span<const {}>{{}}", type) : fmt("std::span<const {}>{{{}}}", type, table);
  };
  tail += fmt(
      "constinit const std::span<const Manifest> manifests = {};\n"
      "constinit const std::span<const GrantList> allowedCommands = {};\n"
      "constinit const std::span<const GrantList> deniedCommands = {};\n"
      "constinit const std::span<const CommandScope> commandScopes = {};\n"
      "constinit const std::span<const GlobalScope> globalScopes = {};\n"
      "constinit const bool hasAppManifest = {};\n\n"
      "}}  // namespace brenvo::tables\n",
      span_of("Manifest", "manifest_table", manifests.size()),
      span_of("GrantList", "allowed_table", grants.allowedCommands.size()),
      span_of("GrantList", "denied_table", grants.deniedCommands.size()),
      span_of("CommandScope", "command_scope_table", grants.commandScopes.size()),
      span_of("GlobalScope", "global_scope_table", grants.globalScopes.size()), boolean(grants.hasAppManifest));

  return std::string(banner) + "#include \"tables.hpp\"\n\nnamespace brenvo::tables {\nnamespace {\n\n" +
         pools.definitions() + "\n" + body + tail;
}

std::string emit_icons(const Rgba* window_icon, const Rgba* tray_image) {
  std::string out = std::string(banner) + "#include \"tables.hpp\"\n\nnamespace brenvo::tables {\nnamespace {\n\n";
  const auto bytes = [&](std::string_view comment, std::string_view name, const std::vector<std::uint8_t>& data) {
    out += fmt("// {}\nconstexpr unsigned char {}[{} + 1] =\n", comment, name, data.size());
    for (std::size_t at = 0; at < data.size(); at += 32) {
      out += "    \"";
      for (std::size_t i = at; i < std::min(at + 32, data.size()); ++i) out += octal(data[i]);
      out += "\"\n";
    }
    out += "    ;\n\n";
  };
  const auto arrays = [&](std::string_view name, const Rgba* image) {
    if (image == nullptr) return;
    bytes(fmt("{} x {} RGBA", image->width, image->height), cat(name, "_pixels"), image->pixels);
    if (!image->png.empty()) bytes("the same picture as its PNG file", cat(name, "_png"), image->png);
  };
  arrays("window_icon", window_icon);
  arrays("tray_image", tray_image);
  out += "}  // namespace\n\n";
  const auto image = [](std::string_view name, const Rgba* img) {
    if (img == nullptr) return std::string("std::nullopt");
    const std::string png = img->png.empty() ? "{}" : fmt("{{{}_png, {}}}", name, img->png.size());
    return fmt("Image{{{{{}_pixels, {}}}, {}, {}, {}}}", name, img->pixels.size(), img->width, img->height, png);
  };
  out += "constinit const std::optional<Image> windowIcon = " + image("window_icon", window_icon) + ";\n";
  out += "constinit const std::optional<Image> trayImage = " + image("tray_image", tray_image) + ";\n\n";
  return out + "}  // namespace brenvo::tables\n";
}

}  // namespace contextgen
