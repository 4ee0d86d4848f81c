/*
 * Tests fw::GlobPattern: compile returns either a pattern or an error, and a compiled pattern
 * matches a label only when it covers the whole text, with case. The match table covers wildcards,
 * bracket classes, escapes and escaped non-ASCII bytes. The reject table checks that each refused
 * pattern's text appears in its error. The last test checks that a pattern keeps its source and
 * equals another compiled from the same text.
 */
#include <gtest/gtest.h>

#include "fw/glob.hpp"

namespace {

struct MatchCase {
  const char* pattern;
  const char* label;
  bool matches;
};

class GlobMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, MatchesTheWholeLabel) {
  const auto& c = GetParam();
  auto pattern = fw::GlobPattern::compile(c.pattern);
  // Every pattern in the match table must compile; if one does not, compile's error message is
  // shown.
  ASSERT_TRUE(pattern) << pattern.error().message;
  EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
}

// "a*c" against "abcbc" needs the star to reach past the first c to the last one; "[]]" and "[a-]"
// take a leading ] and a trailing - as literals; "caf?" shows ? taking the two escaped bytes as a
// single character.
INSTANTIATE_TEST_SUITE_P(Labels, GlobMatch,
                         testing::Values(MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
                                         MatchCase{"main", "main2", false}, MatchCase{"main", "xmain", false},
                                         MatchCase{"map_*", "map_", true}, MatchCase{"map_*", "map_abcd1234", true},
                                         MatchCase{"map_*", "map_a/b", true}, MatchCase{"map_*", "Map_abcd1234", false},
                                         MatchCase{"map_*", "xmap_abcd", false}, MatchCase{"*", "", true},
                                         MatchCase{"a*b*c", "aXbYc", true}, MatchCase{"a*b*c", "aXbY", false},
                                         MatchCase{"a*c", "abcbc", true}, MatchCase{"a?c", "abc", true},
                                         MatchCase{"a?c", "ac", false}, MatchCase{"[abc]x", "bx", true},
                                         MatchCase{"[!abc]x", "bx", false}, MatchCase{"[!abc]x", "dx", true},
                                         MatchCase{"[a-c]", "b", true}, MatchCase{"[a-c]", "d", false},
                                         MatchCase{"[]]", "]", true}, MatchCase{"[a-]", "-", true},
                                         MatchCase{"\\*", "*", true}, MatchCase{"\\*", "a", false},
                                         MatchCase{"caf?", "caf\xc3\xa9", true}, MatchCase{"*\xc3\xa9", "caf\xc3\xa9", true}));

class GlobReject : public testing::TestWithParam<const char*> {};

TEST_P(GlobReject, RefusesToCompile) {
  auto pattern = fw::GlobPattern::compile(GetParam());
  ASSERT_FALSE(pattern);
  EXPECT_NE(pattern.error().message.find(GetParam()), std::string::npos) << pattern.error().message;
}

// Refused: unclosed brackets, a trailing backslash, a reversed range and a stray high byte.
INSTANTIATE_TEST_SUITE_P(Texts, GlobReject, testing::Values("main[", "[abc", "[!", "trailing\\", "[z-a]", "bad\xff"));

TEST(Glob, KeepsItsSourceText) {
  auto pattern = fw::GlobPattern::compile("zenth_*");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->text(), "zenth_*");
  EXPECT_EQ(*pattern, *fw::GlobPattern::compile("zenth_*"));
}

}  // namespace
