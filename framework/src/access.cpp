#include "fw/access.hpp"

#include <algorithm>

namespace fw {

AccessAuthority::AccessAuthority(ManifestMap manifests, GrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {
  for (const auto& [id, scope] : grants_.commandScopes) command_scope_cache_.emplace(id, std::nullopt);
  // Filled here rather than on first use, so that reading a global scope never writes.
  for (const auto& [module, scope] : grants_.globalScopes) global_scope_cache_.emplace(module, scope);
  for (const auto& [command, list] : grants_.allowedCommands)
    for (const auto& grant : list)
      if (const auto* remote = std::get_if<RemoteOrigin>(&grant.origin); remote && !url_patterns_.contains(remote->url)) {
        auto compiled = GlobPattern::compile(remote->url);
        url_patterns_.emplace(remote->url, compiled ? std::optional(std::move(*compiled)) : std::nullopt);
      }
}

namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const GlobPattern& p) { return p.matches(label); });
}

}  // namespace

std::optional<std::vector<CommandGrant>> AccessAuthority::check_call_access(
    std::string_view command, std::string_view window, std::string_view webview,
    const OriginKind& origin) const {
  if (grants_.deniedCommands.contains(command)) return std::nullopt;
  const auto* list = grants_.allowedCommands.find(command);
  if (!list) return std::nullopt;

  const auto* call_remote = std::get_if<RemoteOrigin>(&origin);
  const auto origin_fits = [&](const CommandGrant& grant) {
    const auto* grant_remote = std::get_if<RemoteOrigin>(&grant.origin);
    if (!grant_remote) return call_remote == nullptr;
    if (!call_remote) return false;
    auto it = url_patterns_.find(grant_remote->url);
    return it != url_patterns_.end() && it->second && it->second->matches(call_remote->url);
  };

  std::vector<CommandGrant> admitted;
  for (const auto& grant : *list)
    if (origin_fits(grant) &&
        (any_matches(grant.webviewPatterns, webview) || any_matches(grant.windowPatterns, window)))
      admitted.push_back(grant);
  if (admitted.empty()) return std::nullopt;
  return admitted;
}

bool AccessAuthority::needs_grant(std::string_view command, const OriginKind& origin) const {
  if (command.starts_with("plugin:")) return command != channel_fetch_command;
  return std::holds_alternative<RemoteOrigin>(origin) || grants_.hasAppManifest;
}

std::optional<ScopeRecord> AccessAuthority::global_scope(std::string_view module) const {
  auto it = global_scope_cache_.find(module);
  if (it == global_scope_cache_.end()) return std::nullopt;
  return it->second;
}

}  // namespace fw
