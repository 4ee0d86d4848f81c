// The `path` module: base directories through a fixed resolver, and POSIX path arithmetic on text.
#include <gtest/gtest.h>

#include <filesystem>

#include "fw/modules/path.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

// Gives the road a resolver with three fixed folders only, so answers do not depend on the machine
// running the test. The resolver's keys are upper case while a page sends lower case ("home"
// reaches HOME). RUNTIME is left out, which is why the "runtime" row is told that the key names no
// folder rather than that it is unknown.
PathResolver fixed_folders() {
  return PathResolver({{"HOME", "/home/ann"},
                       {"DOWNLOAD", "/home/ann/Downloads"},
                       {"APPCONFIG", "/home/ann/.config/test.app"}});
}

// Builds the expected answer for a text result: "ok: " plus the value written as JSON, so quotes
// and escapes match the road's reply byte for byte; text("/a") gives ok: "/a" with the quotes.
std::string text(const std::string& value) { return "ok: " + Json(value).dump(); }

// Only the start of an invalid-args answer: rows add the command in backquotes and ": ", and
// answers() then matches up to there, since the rest is the JSON reader's wording.
const std::string not_a_text = "err: invalid args `path` for command ";
// Rows complete this with the refused key in backquotes, such as "`Home`", and it is then matched
// whole.
const std::string unknown_directory =
    "err: invalid args `directory` for command `resolve_directory`: unknown base directory ";

class PathCases : public ::testing::TestWithParam<ModuleCase> {};

// Each row builds its own road, so call ids and module state start afresh, and the table lists
// bare command names that get the "plugin:path|" prefix here.
TEST_P(PathCases, Answer) {
  ModuleRoad road({}, fixed_folders());
  const auto& c = GetParam();
  const auto answer = road.call(std::string("plugin:path|") + c.command, c.args);
  EXPECT_TRUE(answers(answer, c.answer)) << answer << "\nwanted: " << c.answer;
}

// dir("home") gives {"directory":"home","path":null}: the "path" key is always present, null by
// default, unlike the no_path_key row, which leaves it out and gets the same folder.
Json dir(const char* directory, Json below = nullptr) { return {{"directory", directory}, {"path", below}}; }
// one() and many() pass their value through unchecked, so rows can send numbers, arrays or NUL
// bytes to test refusals.
Json one(Json path) { return {{"path", std::move(path)}}; }
Json many(Json paths) { return {{"paths", std::move(paths)}}; }

// "below" shows that the part below the folder is normalized before it is appended:
// "state/./w.json" becomes "state/w.json". An empty part gives the folder itself. "Home" and "app"
// are unknown keys, while "runtime" is a known key that this resolver has no folder for, hence its
// different error.
INSTANTIATE_TEST_SUITE_P(
    Directories, PathCases,
    ::testing::Values(
        ModuleCase{"home", "resolve_directory", dir("home"), text("/home/ann")},
        ModuleCase{"no_path_key", "resolve_directory", {{"directory", "download"}},
                   text("/home/ann/Downloads")},
        ModuleCase{"below", "resolve_directory", dir("appconfig", "state/./w.json"),
                   text("/home/ann/.config/test.app/state/w.json")},
        ModuleCase{"empty_below", "resolve_directory", dir("home", ""), text("/home/ann")},
        ModuleCase{"not_on_this_system", "resolve_directory", dir("runtime"),
                   "err: the base directory `runtime` names no folder on this system"},
        ModuleCase{"keys_are_lower_case", "resolve_directory", dir("Home"),
                   unknown_directory + "`Home`"},
        ModuleCase{"app_is_a_scope_not_a_folder", "resolve_directory", dir("app"),
                   unknown_directory + "`app`"},
        ModuleCase{"directory_not_text", "resolve_directory", {{"directory", 16}, {"path", nullptr}},
                   "err: invalid args `directory` for command `resolve_directory`: "},
        ModuleCase{"below_not_text", "resolve_directory", dir("home", 7),
                   "err: invalid args `path` for command `resolve_directory`: "}),
    case_name);

// Worked traces: normalize "/a//b/./c/../d/" merges the slashes, drops ".", cancels "c/.." and
// keeps the trailing slash, giving "/a/b/d/". join {"a","","/b","../c"} skips the empty part and
// does not restart at "/b": "a/b/../c" becomes "a/c". resolve {"/a","/b","c/"} restarts at each
// absolute part and drops the trailing slash, giving "/b/c". ".." above the root stays at the
// root, and ".." above a relative start is kept.
INSTANTIATE_TEST_SUITE_P(
    Text, PathCases,
    ::testing::Values(
        ModuleCase{"normalize", "normalize", one("/a//b/./c/../d/"), text("/a/b/d/")},
        ModuleCase{"normalize_empty", "normalize", one(""), text(".")},
        ModuleCase{"normalize_leading_dotdot", "normalize", one("../a/../.."), text("../..")},
        ModuleCase{"normalize_above_root", "normalize", one("/../x"), text("/x")},
        ModuleCase{"normalize_to_nothing", "normalize", one("a/.."), text(".")},
        ModuleCase{"normalize_double_slash_root", "normalize", one("//"), text("/")},
        ModuleCase{"join", "join", many({"a", "", "/b", "../c"}), text("a/c")},
        ModuleCase{"join_from_root", "join", many({"/", "x", "y/"}), text("/x/y/")},
        ModuleCase{"join_nothing", "join", many(Json::array()), text(".")},
        ModuleCase{"join_not_an_array", "join", many("a/b"),
                   "err: invalid args `paths` for command `join`: expected an array of texts, found string"},
        ModuleCase{"join_item_not_text", "join", many({"a", 1}),
                   "err: invalid args `paths` for command `join`: item 1 is number, not a text"},
        ModuleCase{"join_missing", "join", Json::object(), "err: invalid args `paths` for command `join`: "},
        ModuleCase{"resolve_last_absolute_wins", "resolve", many({"/a", "/b", "c/"}), text("/b/c")},
        ModuleCase{"resolve_dotdot", "resolve", many({"/a/b", "../c"}), text("/a/c")},
        ModuleCase{"resolve_root", "resolve", many({"/", ".."}), text("/")},
        ModuleCase{"dirname", "dirname", one("/a/b/"), text("/a")},
        ModuleCase{"dirname_relative", "dirname", one("a"), text(".")},
        ModuleCase{"dirname_root", "dirname", one("/"), text("/")},
        ModuleCase{"dirname_top", "dirname", one("//x"), text("/")},
        ModuleCase{"dirname_empty", "dirname", one(""), text(".")},
        ModuleCase{"basename", "basename", {{"path", "/a/b.txt"}, {"ext", nullptr}}, text("b.txt")},
        ModuleCase{"basename_strips_ext", "basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, text("b")},
        ModuleCase{"basename_keeps_a_whole_name", "basename", {{"path", ".txt"}, {"ext", ".txt"}},
                   text(".txt")},
        ModuleCase{"basename_other_ext", "basename", {{"path", "b.txt"}, {"ext", ".md"}}, text("b.txt")},
        ModuleCase{"basename_trailing_slash", "basename", one("/a/b/"), text("b")},
        ModuleCase{"basename_root", "basename", one("/"), text("/")},
        ModuleCase{"basename_ext_not_text", "basename", {{"path", "a"}, {"ext", 1}},
                   "err: invalid args `ext` for command `basename`: "},
        ModuleCase{"extname", "extname", one("a/b.tar.gz"), text(".gz")},
        ModuleCase{"extname_dotfile", "extname", one("/home/ann/.bashrc"), text("")},
        ModuleCase{"extname_trailing_dot", "extname", one("b."), text(".")},
        ModuleCase{"extname_of_the_last_part_only", "extname", one("a.d/c"), text("")},
        ModuleCase{"extname_dotdot", "extname", one(".."), text("")},
        ModuleCase{"absolute", "is_absolute", one("/x"), "ok: true"},
        ModuleCase{"relative", "is_absolute", one("x/y"), "ok: false"},
        ModuleCase{"empty_is_relative", "is_absolute", one(""), "ok: false"},
        ModuleCase{"path_not_text", "dirname", one(Json::array({"a"})), not_a_text + "`dirname`: "},
        ModuleCase{"path_missing", "normalize", Json::object(), not_a_text + "`normalize`: "},
        ModuleCase{"nul_byte", "normalize", one(std::string("a\0b", 3)),
                   not_a_text + "`normalize`: a path cannot contain a NUL byte"},
        ModuleCase{"nul_byte_in_a_list", "join", many({"a", std::string("\0", 1)}),
                   "err: invalid args `paths` for command `join`: a path cannot contain a NUL byte"}),
    case_name);

// resolve with only relative parts starts from the process's working folder, which is read here at
// test time; an empty list gives that folder itself, and the trailing slash of "./y/" is dropped
// as in the table.
TEST(PathModule, RelativePathsResolveAgainstTheWorkingFolder) {
  ModuleRoad road({}, fixed_folders());
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(road.call("plugin:path|resolve", many({"x", "./y/"})), text(cwd + "/x/y"));
  EXPECT_EQ(road.call("plugin:path|resolve", many(Json::array())), text(cwd));
}

// Without a table of the test's own the application's resolver is the system's for its identifier,
// the one the file scope uses too, so a page's folders and the scope's variables are the same.
TEST(PathModule, SystemFoldersAreTheFileScopes) {
  // The road has no plugins and no resolver of its own, so the application falls back to its
  // system resolver.
  ModuleRoad road;
  // The expected folders come from a second system resolver built for the same identifier, so the
  // test holds on any machine where those folders exist.
  const auto system = PathResolver::system("test.app");
  for (const char* key : {"home", "appconfig"}) {
    // Turns each page key into the resolver's upper-case key; there are only two keys, so a
    // conditional is enough.
    auto folder = system.folder(std::string(key) == "home" ? "HOME" : "APPCONFIG");
    // Stops here if this machine has no such folder, instead of comparing the answer with nothing.
    ASSERT_TRUE(folder) << key;
    EXPECT_EQ(road.call("plugin:path|resolve_directory", dir(key)), text(*folder)) << key;
  }
}

}  // namespace
}  // namespace fw::testing
