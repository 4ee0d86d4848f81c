/*
 * Builds one permission manifest per module from parsed catalogue files, then checks that every
 * group member in every module resolves to something. build_catalogues takes each Input in order,
 * checks its module key and hands it to a ModuleReader. The reader makes an allow and a deny entry
 * for each command, copies explicit entries, expands scope and group rules over the base
 * directories, and collects named and default groups. A duplicate identifier anywhere stops the
 * whole build with a refusal that names the file. Member checks run only after every file is read,
 * so a group may name a group of a module whose file comes later.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <set>

namespace contextgen {
namespace {

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Turns a command name into identifier form, so "read_file" becomes "read-file", giving the
// entries "allow-read-file" and "deny-read-file".
std::string kebab(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

// Only ASCII a to z change; every other byte, UTF-8 included, passes through unchanged.
std::string upper(std::string text) {
  for (auto& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Wraps a pattern as a JSON object with a single "path" member, which is the shape each generated
// scope list holds.
fw::ScopeEntry scope_path(std::string pattern) {
  fw::ScopeEntry entry = fw::Json::object();
  entry["path"] = std::move(pattern);
  return entry;
}

// Holds one catalogue's input and module key while read() fills `manifest`; build_catalogues makes
// one reader per file.
struct ModuleReader {
  const Input& in;
  std::string key;
  fw::PermissionManifest manifest;

  std::string where() const { return "module " + tick(key); }

  // A truthy result from insert is taken to mean the identifier was already present, so a second
  // entry with the same name is refused instead of replacing the first.
  Result<void> add_entry(fw::PermissionEntry entry) {
    std::string id = entry.identifier;
    if (manifest.permissions.insert(id, std::move(entry)))
      return refuse(in.file, "permission " + tick(id) + " of " + tick(key) + " inserted twice");
    return {};
  }
  // "default" is reserved for the default group, which read() sets directly, so no named group may
  // take it; members are compared through a set to catch repeats.
  Result<void> add_group(fw::PermissionGroup group) {
    std::string id = group.identifier;
    if (id == "default")
      return refuse(in.file, "group " + tick(id) + " of " + tick(key) + " is the default group");
    if (std::set<std::string>(group.members.begin(), group.members.end()).size() != group.members.size())
      return refuse(in.file, "group " + tick(id) + " of " + tick(key) + " lists a member twice");
    if (manifest.groups.insert(id, std::move(group)))
      return refuse(in.file, "group " + tick(id) + " of " + tick(key) + " inserted twice");
    return {};
  }

  Result<void> read() {
    const Json& doc = in.doc;
    // The list names every top-level key that read() looks at below.
    if (auto ok = only_keys(in, doc,
                            {"module", "commands", "allowAlso", "entries", "baseDirectories", "scopeRule",
                             "groupRule", "groups", "default"},
                            "the catalogue");
        !ok)
      return ok;
    // The command list is required, and a name given twice is refused.
    auto commands = get_texts(in, doc, "commands", where());
    if (!commands) return std::unexpected(commands.error());
    std::set<std::string> known(commands->begin(), commands->end());
    if (known.size() != commands->size())
      return refuse(in.file, where() + " lists a command twice");

    // Entry-pair rule, with the extra commands that some allow entries carry.
    std::map<std::string, std::vector<std::string>> also;
    // Each key of allowAlso must be one of this module's commands; its texts are added only to
    // that command's allow entry.
    if (auto it = doc.find("allowAlso"); it != doc.end()) {
      if (!it->is_object()) return refuse(in.file, where() + ": `allowAlso` is not an object");
      for (const auto& [command, extra] : it->items()) {
        if (!known.contains(command))
          return refuse(in.file, where() + ": `allowAlso` names an unknown command " + tick(command));
        auto list = get_texts(in, *it, command, "`allowAlso`");
        if (!list) return std::unexpected(list.error());
        also[command] = std::move(*list);
      }
    }
    // The pairs are added before explicit entries, so an explicit entry named like "allow-x" is
    // refused as a duplicate.
    for (const auto& command : *commands) {
      fw::PermissionEntry allow{"allow-" + kebab(command), {command}, {}, std::nullopt, std::nullopt};
      // A command with no extras gets an empty list here, which adds nothing.
      auto& extra = also[command];
      allow.commandsAllow.insert(allow.commandsAllow.end(), extra.begin(), extra.end());
      if (auto ok = add_entry(std::move(allow)); !ok) return ok;
      if (auto ok = add_entry({"deny-" + kebab(command), {}, {command}, std::nullopt, std::nullopt}); !ok)
        return ok;
    }

    if (auto it = doc.find("entries"); it != doc.end()) {
      for (const auto& e : *it) {
        if (!e.is_object()) return refuse(in.file, where() + ": an entry is not an object");
        if (auto ok = only_keys(in, e, {"identifier", "commandsAllow", "commandsDeny"}, "an entry"); !ok)
          return ok;
        auto id = get_text(in, e, "identifier", "an entry");
        if (!id) return std::unexpected(id.error());
        auto allow = get_texts(in, e, "commandsAllow", "entry " + tick(*id));
        if (!allow) return std::unexpected(allow.error());
        auto deny = get_texts(in, e, "commandsDeny", "entry " + tick(*id));
        if (!deny) return std::unexpected(deny.error());
        if (auto ok = add_entry({*id, std::move(*allow), std::move(*deny), std::nullopt, std::nullopt}); !ok)
          return ok;
      }
    }

    // Base directories: each one's variables, "$" and its upper-case key unless listed.
    std::vector<std::pair<std::string, std::vector<std::string>>> dirs;
    // The directories must be read before the rules below, because those rules iterate over them.
    if (auto it = doc.find("baseDirectories"); it != doc.end()) {
      for (const auto& d : *it) {
        auto dir = get_text(in, d, "key", "a base directory");
        if (!dir) return std::unexpected(dir.error());
        auto vars = get_texts(in, d, "variables", "base directory " + tick(*dir));
        if (!vars) return std::unexpected(vars.error());
        // When no variables are listed, key "home" gets the single variable "$HOME".
        if (vars->empty()) vars->push_back("$" + upper(*dir));
        dirs.emplace_back(*dir, std::move(*vars));
      }
    }
    // Scope-permission rule: per directory and rule, each variable through each pattern.
    if (auto it = doc.find("scopeRule"); it != doc.end()) {
      for (const auto& rule : *it) {
        auto id = get_text(in, rule, "identifier", "a scope rule");
        if (!id) return std::unexpected(id.error());
        auto patterns = get_texts(in, rule, "patterns", "scope rule " + tick(*id));
        if (!patterns) return std::unexpected(patterns.error());
        for (const auto& [dir, vars] : dirs) {
          std::vector<fw::ScopeEntry> scope;
          for (const auto& var : vars)
            for (const auto& pattern : *patterns) scope.push_back(scope_path(replace_all(pattern, "{var}", var)));
          if (auto ok = add_entry({replace_all(*id, "{dir}", dir), {}, {}, std::move(scope), std::nullopt}); !ok)
            return ok;
        }
      }
    }
    // Group rule: per directory, each rule's identifier and members.
    if (auto it = doc.find("groupRule"); it != doc.end()) {
      for (const auto& rule : *it) {
        auto id = get_text(in, rule, "identifier", "a group rule");
        if (!id) return std::unexpected(id.error());
        auto members = get_texts(in, rule, "members", "group rule " + tick(*id));
        if (!members) return std::unexpected(members.error());
        // Only "{dir}" is replaced in group identifiers and members; "{var}" is left as written.
        for (const auto& [dir, vars] : dirs) {
          fw::PermissionGroup group{replace_all(*id, "{dir}", dir), "", {}};
          for (const auto& m : *members) group.members.push_back(replace_all(m, "{dir}", dir));
          if (auto ok = add_group(std::move(group)); !ok) return ok;
        }
      }
    }
    if (auto it = doc.find("groups"); it != doc.end()) {
      for (const auto& g : *it) {
        auto id = get_text(in, g, "identifier", "a group");
        if (!id) return std::unexpected(id.error());
        auto members = get_texts(in, g, "members", "group " + tick(*id));
        if (!members) return std::unexpected(members.error());
        // A group without a description gets an empty one.
        std::string description = g.value("description", "");
        if (auto ok = add_group({*id, std::move(description), std::move(*members)}); !ok) return ok;
      }
    }
    if (doc.contains("default")) {
      auto members = get_texts(in, doc, "default", where());
      if (!members) return std::unexpected(members.error());
      // The default group does not go through add_group, so repeated members are checked here.
      if (std::set<std::string>(members->begin(), members->end()).size() != members->size())
        return refuse(in.file, "the default group of " + tick(key) + " lists a member twice");
      manifest.defaultGroup = fw::PermissionGroup{"default", "", std::move(*members)};
    }
    return {};
  }
};

// Every group member names an entry or group of its module, or another module's group.
Result<void> check_members(const fw::ManifestMap& map, const std::map<std::string, std::string>& file_of) {
  for (const auto& [key, manifest] : map) {
    const auto check = [&](const fw::PermissionGroup& group) -> Result<void> {
      for (const auto& member : group.members) {
        bool found = false;
        // A member with a colon is split at the last colon. "core:fs:default" names module
        // "core:fs" and resolves to its default group; any other id must be one of that module's
        // named groups, never a plain entry. A member without a colon must be an entry or a group
        // of the same module.
        if (auto colon = member.rfind(':'); colon != std::string::npos) {
          const auto* other = map.find(member.substr(0, colon));
          const auto id = member.substr(colon + 1);
          found = other && (id == "default" ? other->defaultGroup.has_value() : other->groups.contains(id));
        } else {
          found = manifest.permissions.contains(member) || manifest.groups.contains(member);
        }
        // file_of always holds the key, because build_catalogues records it for each module it
        // inserts.
        if (!found)
          return refuse(file_of.at(key), "unknown permission " + tick(member) + " in group " +
                                             tick(group.identifier) + " of " + tick(key));
      }
      return {};
    };
    if (manifest.defaultGroup)
      if (auto ok = check(*manifest.defaultGroup); !ok) return ok;
    for (const auto& [id, group] : manifest.groups)
      if (auto ok = check(group); !ok) return ok;
  }
  return {};
}

}  // namespace

// "core:fs" gives "fs"; a key without the prefix, such as "shell", comes back unchanged.
std::string module_name(std::string_view module_key) {
  if (module_key.starts_with("core:")) module_key.remove_prefix(5);
  return std::string(module_key);
}

Result<fw::ManifestMap> build_catalogues(const std::vector<Input>& files) {
  fw::ManifestMap map;
  std::map<std::string, std::string> file_of;
  for (const auto& in : files) {
    auto key = get_text(in, in.doc, "module", "the catalogue");
    if (!key) return std::unexpected(key.error());
    // A key is accepted when it is non-empty, contains no '|', and either has no colon or starts
    // with "core:". So "core:fs" and "shell" pass, while "acme:x" and "" are refused.
    const bool valid_key = !key->empty() && key->find('|') == std::string::npos &&
                           (key->find(':') == std::string::npos || key->starts_with("core:"));
    if (!valid_key) return refuse(in.file, "invalid module key " + tick(*key));
    ModuleReader reader{in, *key, {}};
    // The first failing file ends the build, and no partial map is returned.
    if (auto ok = reader.read(); !ok) return std::unexpected(ok.error());
    // This uses the same insert convention as add_entry: a truthy result means the module key was
    // already there.
    if (map.insert(*key, std::move(reader.manifest)))
      return refuse(in.file, "module " + tick(*key) + " inserted twice");
    file_of[*key] = in.file;
  }
  if (auto ok = check_members(map, file_of); !ok) return std::unexpected(ok.error());
  return map;
}

}  // namespace contextgen
