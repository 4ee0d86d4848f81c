/*
 * Tests fw::Url: parse returns a URL or an error quoting the text in backticks, and the accessors
 * give scheme, host and port, with https giving 443 when no port is written.
 */
#include <gtest/gtest.h>

#include "fw/url.hpp"

namespace {

TEST(Url, ParsesSchemeHostAndPort) {
  auto url = fw::Url::parse("https://app.brenvo.example/app");
  ASSERT_TRUE(url) << url.error().message;
  EXPECT_EQ(url->str(), "https://app.brenvo.example/app");
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->host(), "app.brenvo.example");
  EXPECT_EQ(url->port(), 443);

  auto local = fw::Url::parse("http://127.0.0.1:8123/zenth?session=a%20b");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->port(), 8123);
  EXPECT_EQ(local->host(), "127.0.0.1");
}

TEST(Url, ComparesOriginsBySchemeHostAndPort) {
  const auto base = *fw::Url::parse("https://app.brenvo.example");
  // Scheme and host compare without regard to case, and an explicit default port equals an omitted
  // one; a host that only begins with the base host is another origin.
  EXPECT_TRUE(base.same_origin(*fw::Url::parse("HTTPS://APP.brenvo.example:443/app/x")));
  EXPECT_FALSE(base.same_origin(*fw::Url::parse("http://app.brenvo.example/")));
  EXPECT_FALSE(base.same_origin(*fw::Url::parse("https://app.brenvo.example:8443/")));
  EXPECT_FALSE(base.same_origin(*fw::Url::parse("https://app.brenvo.example.evil.example/")));
}

class UrlReject : public testing::TestWithParam<const char*> {};

TEST_P(UrlReject, NamesTheText) {
  auto url = fw::Url::parse(GetParam());
  ASSERT_FALSE(url);
  EXPECT_NE(url.error().message.find(std::string("`") + GetParam() + "`"), std::string::npos) << url.error().message;
}

// Refused texts include relative and scheme-less forms, a blank or | in the host, a missing host,
// and a port above 65535.
INSTANTIATE_TEST_SUITE_P(Texts, UrlReject,
                         testing::Values("", "not a url", "/app", "app.brenvo.example/app", "https://exa mple.com/", "https://a|b.example/",
                                         "https://", "https://host:99999/"));

}  // namespace
