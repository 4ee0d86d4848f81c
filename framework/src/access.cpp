#include "fw/access.hpp"

namespace fw {

AccessAuthority::AccessAuthority(ManifestMap manifests, GrantTable grants)
    : manifests_(std::move(manifests)), grants_(std::move(grants)) {
  for (const auto& [id, scope] : grants_.commandScopes) command_scope_cache_.emplace(id, std::nullopt);
}

}  // namespace fw
