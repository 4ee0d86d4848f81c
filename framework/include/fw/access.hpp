#pragma once
// The access authority: the run-time gate over the permission catalogues and the grant table.
// The framework asks it about every page call that needs a grant; the file-access plugin asks it
// for the global scope of its module.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "fw/permissions.hpp"

namespace fw {

// The framework's own channel-data fetch command; it is never refused by the table.
inline constexpr std::string_view channel_fetch_command = "plugin:__channel__|fetch";

class AccessAuthority {
 public:
  AccessAuthority(ManifestMap manifests, GrantTable grants);

  // The admitted grants (copies, in list order), or nothing when the call is refused.
  [[nodiscard]] std::optional<std::vector<CommandGrant>> check_call_access(
      std::string_view command, std::string_view window, std::string_view webview,
      const OriginKind& origin) const;

  // Whether a call of `command` from `origin` must pass check_call_access at all.
  [[nodiscard]] bool needs_grant(std::string_view command, const OriginKind& origin) const;

  // The global scope stored under a module name (such as "fs"), or nothing.
  [[nodiscard]] std::optional<ScopeRecord> global_scope(std::string_view module) const;

  [[nodiscard]] const ManifestMap& manifests() const { return manifests_; }
  [[nodiscard]] const GrantTable& grants() const { return grants_; }

  bool operator==(const AccessAuthority& other) const {
    return manifests_ == other.manifests_ && grants_ == other.grants_;
  }

 private:
  ManifestMap manifests_;
  GrantTable grants_;
  // Scope caches: one slot per command scope id, and one cache for resolved global scopes. The
  // framework serialises access to the authority, so the caches need no lock of their own.
  mutable std::map<std::uint64_t, std::optional<ScopeRecord>> command_scope_cache_;
  mutable std::map<std::string, ScopeRecord, std::less<>> global_scope_cache_;
  // The URL patterns of remote grants, compiled once with the table; a text that does not compile
  // admits nothing.
  std::map<std::string, std::optional<GlobPattern>, std::less<>> url_patterns_;
};

}  // namespace fw
