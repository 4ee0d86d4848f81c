#pragma once
// The permission catalogues of the modules that pages can call, and the resolved grant tables from
// which the access authority decides every page call.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fw/glob.hpp"
#include "fw/json.hpp"
#include "fw/ordered_map.hpp"

namespace fw {

// One scope value: a JSON object, here always {"path": pattern}.
using ScopeEntry = Json;

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> commandsAllow;
  std::vector<std::string> commandsDeny;
  std::optional<std::vector<ScopeEntry>> scopeAllow;
  std::optional<std::vector<ScopeEntry>> scopeDeny;
  bool operator==(const PermissionEntry&) const = default;
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // entry ids, group ids, or "module:group" references
  bool operator==(const PermissionGroup&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionGroup> defaultGroup;
  std::optional<Json> globalScopeSchema;
  OrderedMap<PermissionEntry> permissions;
  OrderedMap<PermissionGroup> groups;
  bool operator==(const PermissionManifest&) const = default;
};

using ManifestMap = OrderedMap<PermissionManifest>;

// Where a call comes from: the application's own (local) origin, or a remote page with its URL.
struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
  std::string url;  // for a call: the page's URL; for a grant: the URL pattern it accepts
  bool operator==(const RemoteOrigin&) const = default;
};
using OriginKind = std::variant<LocalOrigin, RemoteOrigin>;

struct CommandGrant {
  OriginKind origin;
  std::vector<GlobPattern> windowPatterns;
  std::vector<GlobPattern> webviewPatterns;
  std::optional<std::uint64_t> scopeId;
  bool operator==(const CommandGrant&) const = default;
};

struct ScopeRecord {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
  bool operator==(const ScopeRecord&) const = default;
};

struct GrantTable {
  OrderedMap<std::vector<CommandGrant>> allowedCommands;
  OrderedMap<std::vector<CommandGrant>> deniedCommands;
  std::map<std::uint64_t, ScopeRecord> commandScopes;
  OrderedMap<ScopeRecord> globalScopes;
  bool hasAppManifest = false;
  bool operator==(const GrantTable&) const = default;
};

}  // namespace fw
