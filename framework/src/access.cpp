/*
 * Decides whether a page call may run a command, from a grant table. index() builds, for each
 * allowed command, a span over that command's grant list inside grants_. It also compiles each
 * distinct remote URL glob once. check_call_access first decides whether a grant is needed at all,
 * then applies the deny list, then tests each grant with grant_fits. The result is a bitmask of
 * the grants that fit. Because allowed_ views storage owned by grants_, every copy builds its own
 * index instead of copying one.
 */
#include "fw/access.hpp"

#include <algorithm>

namespace fw {

// Index after grants_ has been moved in; the spans must point into this object's own lists.
AccessAuthority::AccessAuthority(ManifestMap manifests, GrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {
  index();
}

// The index is rebuilt rather than copied, so the spans refer to this copy's grants_ and not to
// other's.
AccessAuthority::AccessAuthority(const AccessAuthority& other)
    : manifests_(other.manifests_), grants_(other.grants_) {
  index();
}

// Builds a fresh copy, which indexes its own grants, and assigns that copy by move.
AccessAuthority& AccessAuthority::operator=(const AccessAuthority& other) {
  if (this != &other) *this = AccessAuthority(other);
  return *this;
}

void AccessAuthority::index() {
  allowed_.clear();
  url_patterns_.clear();
  allowed_.reserve(grants_.allowedCommands.size());
  for (const auto& [command, list] : grants_.allowedCommands) {
    allowed_.emplace(command, std::span<const CommandGrant>(list));
    for (const auto& grant : list)
      if (const auto* remote = std::get_if<RemoteOrigin>(&grant.origin); remote && !url_patterns_.contains(remote->url)) {
        auto compiled = GlobPattern::compile(remote->url);
        // A glob that fails to compile is stored as nullopt. Calls checked against it are then
        // refused at grant_fits instead of being compiled again.
        url_patterns_.emplace(remote->url, compiled ? std::optional(std::move(*compiled)) : std::nullopt);
      }
  }
}

namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const GlobPattern& p) { return p.matches(label); });
}

}  // namespace

// A remote grant fits only a remote call whose URL matches its compiled glob. A grant that is not
// remote never fits a remote call. After that, either the webview patterns or the window patterns
// must match.
bool AccessAuthority::grant_fits(const CommandGrant& grant, std::string_view window, std::string_view webview,
                                 const OriginKind& origin) const {
  const auto* call_remote = std::get_if<RemoteOrigin>(&origin);
  if (const auto* grant_remote = std::get_if<RemoteOrigin>(&grant.origin)) {
    if (!call_remote) return false;
    auto it = url_patterns_.find(grant_remote->url);
    if (it == url_patterns_.end() || !it->second || !it->second->matches(call_remote->url)) return false;
  } else if (call_remote) {
    return false;
  }
  return any_matches(grant.webviewPatterns, webview) || any_matches(grant.windowPatterns, window);
}

AccessDecision AccessAuthority::check_call_access(std::string_view command, std::string_view window,
                                                  std::string_view webview, const OriginKind& origin) const {
  using Outcome = AccessDecision::Outcome;
  // Every "plugin:" command needs a grant, except channel_fetch_command. Any other command needs
  // one only when the call comes from a remote origin or the app has a manifest.
  const bool needs_grant = command.starts_with("plugin:") ? command != channel_fetch_command
                                                         : std::holds_alternative<RemoteOrigin>(origin) || grants_.hasAppManifest;
  if (!needs_grant) return {Outcome::NoGrantNeeded, {}};
  // A denied command is refused even when it also has allowing grants.
  if (!grants_.deniedCommands.empty() && grants_.deniedCommands.contains(command)) return {};
  auto it = allowed_.find(command);
  if (it == allowed_.end()) return {};
  // The list is cut to AdmittedGrants::max_grants. Bit i of fits then records whether list[i]
  // fits; if grants 0 and 2 fit, fits is 0b101.
  const std::span<const CommandGrant> list = it->second.first(std::min(it->second.size(), AdmittedGrants::max_grants));
  std::uint64_t fits = 0;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (grant_fits(list[i], window, webview, origin)) fits |= std::uint64_t{1} << i;
  // When no grant fits, the default-constructed decision is returned, not Admitted.
  if (fits == 0) return {};
  return {Outcome::Admitted, AdmittedGrants(list, fits)};
}

const ScopeRecord* AccessAuthority::global_scope(std::string_view module) const {
  return grants_.globalScopes.find(module);
}

}  // namespace fw
