/*
 * Decides whether a page URL counts as a local or a remote origin. A URL that cannot be parsed is
 * remote under its raw text. The local scheme and host, any custom protocol in the policy (scheme
 * compared without ASCII case) and any app origin that is same-origin with the URL are local.
 * Anything else is remote under the parsed URL's string.
 */
#include "fw/origin.hpp"

#include <algorithm>

namespace fw {
namespace {

// Only A to Z are folded. std::ranges::equal also compares lengths, so "fw" and "fw2" differ.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

OriginKind classify_origin(std::string_view page_url, const OriginPolicy& policy) {
  auto url = Url::parse(page_url);
  if (!url) return RemoteOrigin{std::string(page_url)};
  // Url lower-cases scheme and host, so "FW://LOCALHOST/" is the local origin too.
  if (url->scheme() == local_origin_scheme && url->host() == local_origin_host) return LocalOrigin{};
  if (std::ranges::any_of(policy.custom_protocols,
                          [&](const std::string& scheme) { return equal_ignoring_ascii_case(scheme, url->scheme()); }))
    return LocalOrigin{};
  if (std::ranges::any_of(policy.app_origins, [&](const Url& app) { return app.same_origin(*url); }))
    return LocalOrigin{};
  return RemoteOrigin{url->str()};
}

}  // namespace fw
