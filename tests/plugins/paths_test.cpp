/*
 * Tests `fw::PathResolver`, which maps variable names to folders. `resolve` replaces a leading
 * "$NAME" only when a slash or the end follows it, and gives nothing for an unknown name or a name
 * with no folder. `folder` looks up one name. `system(id)` builds the table from the XDG
 * environment variables and the home directory, and adds app folders named after an identifier. A
 * fixture saves and restores the XDG variables, because system() reads them.
 */
#include "fw/paths.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

fw::PathResolver table() {
  return fw::PathResolver({{"HOME", "/home/ann"}, {"DOWNLOAD", "/home/ann/Downloads"}, {"TEMP", "/"}});
}

// "$HOMEX" and "$HOME*" fail because the name must end at a slash or at the end of the pattern.
// DESKTOP is a known variable that this table gives no folder, which also fails.
TEST(PathResolver, ResolvesTheLeadingVariableOnly) {
  struct Case {
    const char* pattern;
    std::optional<std::string> resolved;
  } cases[] = {
      {"$HOME/**", "/home/ann/**"},
      {"$HOME", "/home/ann"},
      {"$HOME/*", "/home/ann/*"},
      {"$DOWNLOAD/**", "/home/ann/Downloads/**"},
      {"$TEMP/**", "/**"},
      {"/srv/data/**", "/srv/data/**"},  // no variable: as written
      {"$HOMEX/**", std::nullopt},       // not a variable of the table
      {"$HOME*", std::nullopt},
      {"$DESKTOP/**", std::nullopt},     // known, but no folder here
      {"$", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(table().resolve(c.pattern), c.resolved) << c.pattern;
}

// The lookup accepts an optional leading "$" and is case-sensitive, so "home" finds nothing.
TEST(PathResolver, FolderAcceptsTheNameWithOrWithoutDollar) {
  EXPECT_EQ(table().folder("HOME"), "/home/ann");
  EXPECT_EQ(table().folder("$HOME"), "/home/ann");
  EXPECT_EQ(table().folder("home"), std::nullopt);
}

class SystemResolver : public ::testing::Test {
 protected:
  // An unset variable is stored as nullopt, so TearDown can unset it again instead of setting it
  // to an empty string.
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  // Restores each saved variable or unsets it, so one test's setenv never leaks into another.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SystemResolver, AppFoldersJoinTheIdentifierToTheXdgFolders) {
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  setenv("XDG_DATA_HOME", "/tmp/data", 1);
  setenv("XDG_CACHE_HOME", "/tmp/cache", 1);
  auto paths = fw::PathResolver::system("app.quillmark.desktop");
  EXPECT_EQ(paths.folder("CONFIG"), "/tmp/cfg");
  EXPECT_EQ(paths.folder("APPCONFIG"), "/tmp/cfg/app.quillmark.desktop");
  EXPECT_EQ(paths.folder("APPDATA"), "/tmp/data/app.quillmark.desktop");
  EXPECT_EQ(paths.folder("APPCACHE"), "/tmp/cache/app.quillmark.desktop");
  // FONT is derived from the data home plus "/fonts", while HOME comes from glib rather than the
  // XDG variables.
  EXPECT_EQ(paths.folder("FONT"), "/tmp/data/fonts");
  EXPECT_EQ(paths.folder("HOME"), std::string(g_get_home_dir()));
}

TEST_F(SystemResolver, RelativeXdgValuesAreIgnored) {
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  unsetenv("XDG_RUNTIME_DIR");
  auto paths = fw::PathResolver::system("app.quillmark.desktop");
  // A relative XDG_CONFIG_HOME is ignored and CONFIG falls back to "<home>/.config". With
  // XDG_RUNTIME_DIR unset, RUNTIME has no folder at all.
  EXPECT_EQ(paths.folder("CONFIG"), std::string(g_get_home_dir()) + "/.config");
  EXPECT_EQ(paths.folder("RUNTIME"), std::nullopt);
}

TEST_F(SystemResolver, AnIdentifierThatIsNotOneComponentGivesNoAppFolders) {
  // An empty identifier, "..", and "a/b" are not single path components, so none of them may give
  // APPCONFIG or APPLOG.
  for (const char* id : {"", "..", "a/b"}) {
    auto paths = fw::PathResolver::system(id);
    EXPECT_EQ(paths.folder("APPCONFIG"), std::nullopt) << id;
    EXPECT_EQ(paths.folder("APPLOG"), std::nullopt) << id;
  }
}

TEST_F(SystemResolver, EveryFolderIsAbsoluteAndEveryVariableIsKnown) {
  auto paths = fw::PathResolver::system("app.quillmark.desktop");
  for (auto variable : fw::PathResolver::variables) {
    if (auto folder = paths.folder(variable)) {
      // Every variable the resolver lists that has a folder must give an absolute path.
      EXPECT_EQ(folder->front(), '/') << variable;
    }
  }
  EXPECT_EQ(paths.folder("NOSUCHFOLDER"), std::nullopt);
}

}  // namespace
