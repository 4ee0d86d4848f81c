/*
 * Turns each capability file into entries of one grant table. For each permission reference, a
 * fresh Resolver walks the catalogues. A named permission contributes its command lists and
 * scopes, and a group, or a module's "default", recurses into its members, with a visiting set
 * that refuses cycles. The commands reached become CommandGrant records keyed by module and
 * command, one per origin kind, each carrying the capability's window and web-view patterns.
 * Scopes go either into a per-module global record, when no command was reached, or into a
 * numbered command scope that the grants of that reference share.
 */
#include "grants.hpp"

#include <algorithm>
#include <set>

#include "catalogue.hpp"

namespace contextgen {
namespace {

// Everything one permission reference reaches, after following groups.
struct Resolved {
  // (module key, command) pairs, each once, in the order first reached.
  std::vector<std::pair<std::string, std::string>> allow;
  // Filled through add_unique like allow, so a command reached by two paths appears once.
  std::vector<std::pair<std::string, std::string>> deny;
  // Scope lists are appended as reached, with no removal of duplicates.
  std::vector<fw::ScopeEntry> scope_allow;
  std::vector<fw::ScopeEntry> scope_deny;
};

// Linear search keeps the first-reached order, at the cost of one scan of the list per insert.
void add_unique(std::vector<std::pair<std::string, std::string>>& list, const std::string& module,
                const std::string& command) {
  std::pair<std::string, std::string> item{module, command};
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// Holds references to the input and the catalogue map, so it must not outlive them; resolve_grants
// builds one per reference.
class Resolver {
 public:
  Resolver(const Input& in, const fw::ManifestMap& map) : in_(in), map_(map) {}

  // A reference "module:identifier" (the module key may hold ":" itself, as in core:window:default).
  Result<void> reference(const std::string& ref, Resolved& out, std::set<std::string>& visiting) {
    // Splitting at the last colon lets the module key itself contain colons: "core:window:default"
    // gives module "core:window" and identifier "default". Text with no colon at all is refused as
    // unknown.
    const auto colon = ref.rfind(':');
    if (colon == std::string::npos) return unknown(ref);
    const std::string module = ref.substr(0, colon);
    const std::string id = ref.substr(colon + 1);
    const fw::PermissionManifest* manifest = map_.find(module);
    if (!manifest) return unknown(ref);
    return member(module, *manifest, id, ref, out, visiting);
  }

 private:
  Result<void> member(const std::string& module, const fw::PermissionManifest& manifest, const std::string& id,
                      const std::string& ref, Resolved& out, std::set<std::string>& visiting) {
    // The identifier "default" never selects a permission entry, even one with that name; it
    // always goes to the manifest's default group below.
    if (const fw::PermissionEntry* entry = manifest.permissions.find(id); entry && id != "default") {
      for (const auto& c : entry->commandsAllow) add_unique(out.allow, module, c);
      for (const auto& c : entry->commandsDeny) add_unique(out.deny, module, c);
      if (entry->scopeAllow) out.scope_allow.insert(out.scope_allow.end(), entry->scopeAllow->begin(), entry->scopeAllow->end());
      if (entry->scopeDeny) out.scope_deny.insert(out.scope_deny.end(), entry->scopeDeny->begin(), entry->scopeDeny->end());
      return {};
    }
    const fw::PermissionGroup* group =
        id == "default" ? (manifest.defaultGroup ? &*manifest.defaultGroup : nullptr) : manifest.groups.find(id);
    if (!group) return unknown(ref);
    // A group's qualified name stays in `visiting` only while its members are walked, so the same
    // group reached twice along separate paths is accepted, but a group that reaches itself is
    // refused.
    const std::string name = module + ":" + id;
    if (!visiting.insert(name).second) return refuse(in_.file, "permission " + tick(name) + " contains itself");
    for (const auto& m : group->members) {
      // A member with a colon is a full reference and may lead into another module; a bare name is
      // looked up in the same manifest, so member "read" of module "fs" becomes "fs:read".
      Result<void> ok = m.find(':') != std::string::npos ? reference(m, out, visiting)
                                                          : member(module, manifest, m, module + ":" + m, out, visiting);
      if (!ok) return ok;
    }
    visiting.erase(name);
    return {};
  }

  std::unexpected<fw::Error> unknown(const std::string& ref) const {
    return refuse(in_.file, "unknown permission " + tick(ref));
  }

  const Input& in_;
  const fw::ManifestMap& map_;
};

// Stops at the first pattern that fails to compile and reports it with the library's own message.
Result<std::vector<fw::GlobPattern>> compile_patterns(const Input& in, const std::vector<std::string>& texts,
                                                      std::string_view what) {
  std::vector<fw::GlobPattern> out;
  for (const auto& t : texts) {
    auto p = fw::GlobPattern::compile(t);
    if (!p) return refuse(in.file, "invalid " + std::string(what) + " pattern " + tick(t) + ": " + p.error().message);
    out.push_back(std::move(*p));
  }
  return out;
}

// An absent key gives an empty list; a present key must hold a list of JSON objects, which are
// copied unchanged as scope entries.
Result<std::vector<fw::ScopeEntry>> inline_scope(const Input& in, const fw::Json& ref, std::string_view key,
                                                 const std::string& id) {
  std::vector<fw::ScopeEntry> out;
  auto it = ref.find(key);
  if (it == ref.end()) return out;
  if (!it->is_array()) return refuse(in.file, "the scope " + tick(key) + " of " + tick(id) + " is not a list");
  for (const auto& v : *it) {
    if (!v.is_object()) return refuse(in.file, "a scope value of " + tick(id) + " is not an object: " + tick(v.dump()));
    out.push_back(v);
  }
  return out;
}

}  // namespace

// Capabilities are taken in the order given; with load_folder, that is sorted file order.
Result<fw::GrantTable> resolve_grants(const std::vector<Input>& capabilities, const fw::ManifestMap& catalogues) {
  fw::GrantTable table;
  std::set<std::string> identifiers;
  // Command scope ids count from 1 across every capability of the run, so each id names one
  // reference's scopes.
  std::uint64_t next_scope_id = 1;
  for (const auto& in : capabilities) {
    const Json& cap = in.doc;
    if (auto ok = only_keys(in, cap, {"identifier", "description", "local", "remote", "windows", "webviews", "permissions"},
                            "the capability");
        !ok)
      return std::unexpected(ok.error());
    auto id = get_text(in, cap, "identifier", "the capability");
    if (!id) return std::unexpected(id.error());
    // Identifiers must be unique across all capability files, not just within one.
    if (!identifiers.insert(*id).second) return refuse(in.file, "capability " + tick(*id) + " inserted twice");

    auto window_texts = get_texts(in, cap, "windows", "capability " + tick(*id));
    if (!window_texts) return std::unexpected(window_texts.error());
    auto webview_texts = get_texts(in, cap, "webviews", "capability " + tick(*id));
    if (!webview_texts) return std::unexpected(webview_texts.error());
    auto windows = compile_patterns(in, *window_texts, "window");
    if (!windows) return std::unexpected(windows.error());
    auto webviews = compile_patterns(in, *webview_texts, "web-view");
    if (!webviews) return std::unexpected(webviews.error());
    auto remotes = get_texts(in, cap, "remote", "capability " + tick(*id));
    if (!remotes) return std::unexpected(remotes.error());
    const auto local_it = cap.find("local");
    if (local_it != cap.end() && !local_it->is_boolean())
      return refuse(in.file, "capability " + tick(*id) + ": `local` is not true or false");
    // An absent `local` counts as true; only an explicit false leaves out the local origin.
    const bool local = local_it == cap.end() || local_it->get<bool>();

    // The origin kinds that each grant of this capability is made for.
    std::vector<fw::OriginKind> origins;
    // With `local` absent and two remote URLs, `origins` holds three entries, so each command
    // reached gets three grants. With `local` false and no remotes it is empty.
    if (local) origins.emplace_back(fw::LocalOrigin{});
    for (const auto& url : *remotes) origins.emplace_back(fw::RemoteOrigin{url});

    auto refs = cap.find("permissions");
    // `permissions` is required and must be a list; an empty list is accepted and adds no grants.
    if (refs == cap.end() || !refs->is_array())
      return refuse(in.file, "capability " + tick(*id) + " has no list `permissions`");
    for (const auto& ref : *refs) {
      std::string name;
      if (ref.is_string()) {
        name = ref.get<std::string>();
      } else if (ref.is_object() && ref.contains("identifier") && ref["identifier"].is_string()) {
        if (auto ok = only_keys(in, ref, {"identifier", "allow", "deny"}, "a permission reference"); !ok)
          return std::unexpected(ok.error());
        name = ref["identifier"].get<std::string>();
      } else {
        return refuse(in.file, "invalid permission reference " + tick(ref.dump()));
      }
      Resolved resolved;
      std::set<std::string> visiting;
      // Each reference resolves with its own Resolved and visiting set, so two references to the
      // same permission each add their own grants.
      if (auto ok = Resolver(in, catalogues).reference(name, resolved, visiting); !ok) return std::unexpected(ok.error());
      for (const char* key : {"allow", "deny"}) {
        auto extra = inline_scope(in, ref, key, name);
        if (!extra) return std::unexpected(extra.error());
        // Inline scopes are appended after the catalogue's scopes for the same reference.
        auto& into = std::string_view(key) == "allow" ? resolved.scope_allow : resolved.scope_deny;
        into.insert(into.end(), extra->begin(), extra->end());
      }

      const bool scoped = !resolved.scope_allow.empty() || !resolved.scope_deny.empty();
      std::optional<std::uint64_t> scope_id;
      // For example, "fs:scope-home" that reaches only scopes merges them into the existing global
      // record of that module, keyed by module_name of the part before the last colon.
      if (scoped && resolved.allow.empty() && resolved.deny.empty()) {
        // A scope without commands applies to the whole module.
        const std::string module = module_name(name.substr(0, name.rfind(':')));
        fw::ScopeRecord record;
        if (const auto* old = table.globalScopes.find(module)) record = *old;
        record.allow.insert(record.allow.end(), resolved.scope_allow.begin(), resolved.scope_allow.end());
        record.deny.insert(record.deny.end(), resolved.scope_deny.begin(), resolved.scope_deny.end());
        table.globalScopes.insert(module, std::move(record));
      } else if (scoped) {
        // Every grant from this reference carries the same id; without scopes, or with global
        // ones, scope_id stays empty.
        scope_id = next_scope_id++;
        table.commandScopes.emplace(*scope_id, fw::ScopeRecord{resolved.scope_allow, resolved.scope_deny});
      }

      // The key is "plugin:", then module_name of the module key, then "|" and the command. An
      // existing list is copied, extended by one grant per origin, and stored back under the same
      // key. With no origins the key is still stored.
      const auto add = [&](fw::OrderedMap<std::vector<fw::CommandGrant>>& into,
                           const std::vector<std::pair<std::string, std::string>>& commands) {
        for (const auto& [module, command] : commands) {
          const std::string key = "plugin:" + module_name(module) + "|" + command;
          std::vector<fw::CommandGrant> list;
          if (const auto* old = into.find(key)) list = *old;
          for (const auto& origin : origins) list.push_back(fw::CommandGrant{origin, *windows, *webviews, scope_id});
          into.insert(key, std::move(list));
        }
      };
      add(table.allowedCommands, resolved.allow);
      add(table.deniedCommands, resolved.deny);
    }
  }
  // The program declares no catalogue of its own commands.
  table.hasAppManifest = false;
  return table;
}

}  // namespace contextgen
