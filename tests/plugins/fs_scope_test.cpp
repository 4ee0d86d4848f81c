/*
 * Checks two pieces of the file scope directly, with no plugin involved. `PathPattern::compile`
 * joins a folder, taken literally, with a glob. `matches` decides a path against that pattern, and
 * its second argument decides whether wildcards may enter dot-named components. `canonical_path`
 * resolves ".", "..", doubled slashes and symlinks into an absolute path. It refuses a path whose
 * resolution cannot be settled, or that could create a file outside through a dangling link. Each
 * test is a table of cases run through one loop, so a failure names its own case.
 */
#include "fs/scope.hpp"

#include <gtest/gtest.h>

#include "temp_home.hpp"

namespace {

using fw::plugins::fs::canonical_path;
using fw::plugins::fs::PathPattern;

TEST(PathPattern, MatchesWholeComponentsAndKeepsDotfilesOut) {
  struct Case {
    const char* folder;
    const char* glob;
    const char* path;
    bool matches;
  } cases[] = {
      {"/home/ann", "**", "/home/ann", true},  // "X/**" admits X itself
      {"/home/ann", "**", "/home/ann/a.txt", true},
      {"/home/ann", "**", "/home/ann/Documents/deep/er/b.txt", true},
      {"/home/ann", "**", "/home/ann-evil/x", false},
      {"/home/ann", "**", "/home/annx", false},
      {"/home/ann", "**", "/home", false},
      {"/home/ann", "**", "/home/ann/.ssh/id_rsa", false},
      {"/home/ann", "**", "/home/ann/.bashrc", false},
      {"/home/ann", "**", "/home/ann/.config/autostart/x.desktop", false},
      {"/home/ann", "**", "/home/ann/work/.git/config", false},
      {"/home/ann", "*", "/home/ann/a.txt", true},
      {"/home/ann", "*", "/home/ann", false},
      {"/home/ann", "*", "/home/ann/sub/a.txt", false},
      {"/home/ann", "*", "/home/ann/.profile", false},
      {"/home/ann", ".*", "/home/ann/.profile", true},  // a pattern that spells the dot
      {"/home/ann", "*.txt", "/home/ann/a.txt", true},
      {"/home/ann", "*.txt", "/home/ann/a.md", false},
      {"/home/ann", "a?c", "/home/ann/abc", true},
      {"/home/ann", "", "/home/ann", true},
      {"/home/ann", "", "/home/ann/a", false},
      {"/home/a*n", "**", "/home/abcn/x", false},  // the variable's folder is literal
      {"/home/a*n", "**", "/home/a*n/x", true},
      {"/home/ann/.config", "**", "/home/ann/.config/app/x", true},
      {"/", "**", "/etc/passwd", true},
      {"/home/ann", "**/*.txt", "/home/ann/a/b/c.txt", true},
      {"/home/ann", "**/*.txt", "/home/ann/.hidden/c.txt", false},
      {"/home/ann", "a[1]*", "/home/ann/a[1]x", true},  // "[" is a plain character in a file name
      {"/home/ann", "a[1]*", "/home/ann/a1x", false},
      {"/home/ann", "*.txt", "/home/ann/\xff\xfe.txt", true},  // a file name need not be UTF-8
      {"/home/ann", "?.txt", "/home/ann/\xff.txt", true},
  };
  for (const auto& c : cases) {
    // Every glob in the table compiles, so a failed compile is a broken case, not a mismatch.
    auto pattern = PathPattern::compile(c.folder, c.glob);
    ASSERT_TRUE(pattern) << c.glob;
    // Passing false asks for the matching the allow list uses, where dotfiles stay out;
    // DenyPatternsReachDotfilesToo shows true.
    EXPECT_EQ(pattern->matches(c.path, false), c.matches) << c.folder << " + " << c.glob << " vs " << c.path;
  }
}

// With true, a wildcard also covers dot-named and non-UTF-8 names, so a deny rule cannot be
// sidestepped by a hidden file.
TEST(PathPattern, DenyPatternsReachDotfilesToo) {
  auto pattern = PathPattern::compile("/home/ann", "**");
  ASSERT_TRUE(pattern);
  EXPECT_TRUE(pattern->matches("/home/ann/.ssh/id_rsa", true));
  auto secrets = PathPattern::compile("/home/ann", "*.key");
  ASSERT_TRUE(secrets);
  EXPECT_TRUE(secrets->matches("/home/ann/\xc3(.key", true));  // not UTF-8, denied all the same
  // A glob that climbs above its folder is refused when compiled, so the pattern never reaches a
  // matches() call.
  EXPECT_FALSE(PathPattern::compile("/home/ann", "../**"));
}

TEST(CanonicalPath, ResolvesEveryEscape) {
  plugintest::TempDir t;
  t.write("home/ann/docs/a.txt", "a");
  t.write("outside/secret.txt", "s");
  // Three symlinks: one to an existing file outside, one to a folder outside, and one to a target
  // that does not exist.
  t.symlink(t.path("outside/secret.txt"), "home/ann/link.txt");
  t.symlink(t.path("outside"), "home/ann/out");
  t.symlink(t.path("outside/missing-target"), "home/ann/dangling");
  const std::string home = t.path("home/ann");

  struct Case {
    std::string path;
    // An empty expectation means canonical_path must fail. Missing trailing components such as
    // "new/deeper/file.txt" are allowed. A ".." through a missing folder, a dangling link, a file
    // used as a folder, and a relative, empty or "~" path are refused.
    std::string canonical;  // "" = refused
  } cases[] = {
      {home + "/docs/a.txt", home + "/docs/a.txt"},
      {home + "/docs/./a.txt", home + "/docs/a.txt"},
      {home + "//docs/a.txt", home + "/docs/a.txt"},
      {home + "/docs/../docs/a.txt", home + "/docs/a.txt"},
      {home + "/new.txt", home + "/new.txt"},
      {home + "/new/deeper/file.txt", home + "/new/deeper/file.txt"},
      {home + "/../../outside/secret.txt", t.path("outside/secret.txt")},
      {home + "/link.txt", t.path("outside/secret.txt")},
      {home + "/out/new.txt", t.path("outside/new.txt")},
      {home + "/out/../home/x", t.path("home/x")},  // ".." after a symlink follows the symlink
      {home + "/missing/../../outside/x", ""},     // ".." through a folder that is not there
      {home + "/dangling", ""},                      // would create a file outside
      {home + "/docs/a.txt/", ""},                   // a file used as a folder
      {"docs/a.txt", ""},
      {"", ""},
      {"~/docs/a.txt", ""},
  };
  for (const auto& c : cases) {
    auto canonical = canonical_path(c.path);
    if (c.canonical.empty()) {
      // On an unexpected success, the message prints what came back.
      EXPECT_FALSE(canonical) << c.path << " -> " << canonical.value_or("");
    } else {
      ASSERT_TRUE(canonical) << c.path << ": " << canonical.error().message;
      EXPECT_EQ(*canonical, c.canonical) << c.path;
    }
  }
}

}  // namespace
