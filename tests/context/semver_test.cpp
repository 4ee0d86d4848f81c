/*
 * Tests semantic versions: parse returns a version or an error that quotes the text in backticks,
 * str prints a parsed version back unchanged, and compare gives a strong ordering by precedence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fw/semver.hpp"

namespace {

TEST(SemVer, ParsesAReleaseAndItsParts) {
  auto v = fw::SemVer::parse("1.0.3");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (fw::SemVer{1, 0, 3, "", ""}));
  EXPECT_EQ(v->str(), "1.0.3");

  auto full = fw::SemVer::parse("12.34.56-rc.1+build.7");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (fw::SemVer{12, 34, 56, "rc.1", "build.7"}));
  EXPECT_EQ(full->str(), "12.34.56-rc.1+build.7");
}

class SemVerReject : public testing::TestWithParam<const char*> {};

TEST_P(SemVerReject, NamesTheText) {
  auto v = fw::SemVer::parse(GetParam());
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().message.find(std::string("`") + GetParam() + "`"), std::string::npos) << v.error().message;
}

// Refused: too few or too many parts, leading zeros, non-digits, empty identifiers in the
// pre-release or build part, a numeric pre-release identifier with a leading zero, a disallowed
// build character, a leading blank, and a major part of 2^64, one past the largest 64-bit unsigned
// value.
INSTANTIATE_TEST_SUITE_P(Texts, SemVerReject,
                         testing::Values("", "1.0", "1.0.3.4", "01.0.3", "1.0.x", "1.0.3-", "1.0.3-01", "1.0.3-a..b",
                                         "1.0.3+", "1.0.3+b@d", " 1.0.3", "18446744073709551616.0.0"));

TEST(SemVer, OrdersByPrecedence) {
  // Each entry must sort below the next. Pre-releases come before their release, a shorter
  // identifier list before a longer one with the same start, numeric identifiers below words, and
  // numbers by value (beta.2 before beta.11).
  const std::vector<const char*> ascending = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                              "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0",
                                              "1.0.3", "1.1.0", "2.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    auto a = fw::SemVer::parse(ascending[i]);
    auto b = fw::SemVer::parse(ascending[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->compare(*b), std::strong_ordering::less) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(b->compare(*a), std::strong_ordering::greater);
  }
  // Build metadata takes no part in precedence.
  EXPECT_EQ(fw::SemVer::parse("1.0.3+a")->compare(*fw::SemVer::parse("1.0.3+b")), std::strong_ordering::equal);
}

}  // namespace
