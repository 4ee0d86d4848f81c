#pragma once
// Classifying the origin of a page call as local (the application's own) or remote.
#include <string>
#include <string_view>
#include <vector>

#include "fw/permissions.hpp"
#include "fw/url.hpp"

namespace fw {

// The framework's own local origin: the custom scheme through which it serves the asset table.
inline constexpr std::string_view local_origin_scheme = "fw";
inline constexpr std::string_view local_origin_host = "localhost";

struct OriginPolicy {
  std::vector<Url> app_origins;                // pages of these origins are local
  std::vector<std::string> custom_protocols;   // registered custom protocol schemes
};

// Local when the page is the framework's own local origin, a registered custom protocol, or on one
// of the application's origins (same scheme, host and port); remote with its URL otherwise,
// including when the URL does not parse.
OriginKind classify_origin(std::string_view page_url, const OriginPolicy& policy);

}  // namespace fw
