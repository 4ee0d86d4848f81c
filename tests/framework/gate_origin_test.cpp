/*
 * Checks that classify_origin gives LocalOrigin for the framework's own scheme, for the policy's
 * custom protocols, and for pages on one of the policy's app origins. Everything else becomes a
 * RemoteOrigin carrying the page URL as given.
 */
#include <gtest/gtest.h>

#include "fw/origin.hpp"

namespace fw {
namespace {

TEST(ClassifyOrigin, TellsLocalFromRemotePages) {
  OriginPolicy policy;
  policy.app_origins = {*Url::parse("https://app.brenvo.example"), *Url::parse("http://127.0.0.1:8080")};
  policy.custom_protocols = {"brenvo-asset"};
  struct Case {
    const char* url;
    bool local;
  };
  // Scheme and host compare without case. The framework scheme needs the host to be exactly
  // localhost, while a custom protocol is local for any host. An app origin must agree on scheme,
  // host and port, and the default 443 counts as the same as an explicit 443. User info, a query,
  // or another loopback address, name or port does not make a page local.
  const Case cases[] = {
      {"fw://localhost/index.html", true},
      {"FW://LocalHost/", true},
      {"fw://localhost.evil.com/", false},
      {"http://fw.localhost/", false},  // a plain http page on a loopback name is not the app
      {"https://fw.localhost/", false},
      {"brenvo-asset://localhost/x", true},
      {"BRENVO-ASSET://anything/", true},
      {"https://app.brenvo.example/app", true},
      {"https://app.brenvo.example:443/zenth?session=1", true},
      {"https://APP.brenvo.example/app", true},
      {"https://app.brenvo.example:8443/app", false},
      {"http://app.brenvo.example/app", false},
      {"https://app.brenvo.example.evil.com/", false},
      {"https://app.brenvo.example@evil.com/", false},
      {"https://evil.com/?next=https://app.brenvo.example/", false},
      {"http://127.0.0.1:8080/app", true},
      {"http://127.0.0.1:8081/app", false},
      {"http://127.0.0.2:8080/app", false},
      {"http://localhost:8080/app", false},
      {"about:blank", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(std::holds_alternative<LocalOrigin>(classify_origin(c.url, policy)), c.local);
  }
}

TEST(ClassifyOrigin, RemoteCarriesThePageUrl) {
  const OriginPolicy policy;
  // Under a default policy, the remote origin carries the URL unchanged, even when it cannot be
  // parsed.
  EXPECT_EQ(classify_origin("https://evil.com/x?y=1", policy), OriginKind(RemoteOrigin{"https://evil.com/x?y=1"}));
  EXPECT_EQ(classify_origin("::not parsable::", policy), OriginKind(RemoteOrigin{"::not parsable::"}));
}

}  // namespace
}  // namespace fw
