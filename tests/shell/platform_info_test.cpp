/*
 * Checks get_platform_info, which runs a version command and reports its trimmed standard output
 * as the version. The build's os and arch and the fixed app version go beside it. Only the ends
 * are trimmed, including white space outside ASCII. Output that is not valid UTF-8, or a program
 * that cannot start, gives "unknown"; exit status and standard error are ignored. A fixture puts a
 * fake uname first on PATH to show the default command is named by absolute path, and the JSON
 * writer is checked separately.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "platform_info.hpp"

namespace brenvo {
namespace {

struct VersionCase {
  const char* name;
  std::vector<std::string_view> command;
  std::string version;
};
// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, FromTheCommandsStandardOutput) {
  const VersionCase& c = GetParam();
  const PlatformInfo info = get_platform_info(c.command);
  EXPECT_EQ(info.version, c.version);
  EXPECT_EQ(info.os, build_os());
  EXPECT_EQ(info.arch, build_arch());
  EXPECT_EQ(info.app_version, "1.0.3");
}

// Backslashes are doubled so printf, not the compiler, turns the escapes into bytes. An empty or
// all-blank output gives an empty version, not unknown. cat ending with nothing shows the
// command's standard input is at end of file.
INSTANTIATE_TEST_SUITE_P(
    Commands, VersionText,
    ::testing::Values(
        VersionCase{"trimmed", {"printf", "\\r\\n  Linux 6.1.0 \\t\\n"}, "Linux 6.1.0"},
        VersionCase{"inner_space_kept", {"printf", " a  b\\n\\nc \\n"}, "a  b\n\nc"},
        VersionCase{"unicode_white_space", {"printf", "\\302\\240\\302\\205abc\\342\\200\\250\\343\\200\\200"}, "abc"},
        VersionCase{"not_utf8", {"printf", "Version 10\\377"}, "unknown"},
        VersionCase{"overlong_utf8", {"printf", "\\300\\257"}, "unknown"},
        VersionCase{"empty", {"true"}, ""},
        VersionCase{"only_white_space", {"printf", " \\n\\t"}, ""},
        VersionCase{"missing_program", {"brenvo-no-such-program"}, "unknown"},
        VersionCase{"failing_exit_status", {"sh", "-c", "echo x; exit 3"}, "x"},
        VersionCase{"stderr_ignored", {"sh", "-c", "echo out; echo err >&2"}, "out"},
        VersionCase{"empty_stdin", {"cat"}, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PlatformInfo, RunsTheCommandAfreshOnEveryCall) {
  const std::vector<std::string_view> pid{"sh", "-c", "echo $$"};
  // The shell's process id differs on each run, so equal versions would mean a reused result.
  EXPECT_NE(get_platform_info(pid).version, get_platform_info(pid).version);
}

// A folder put first on PATH for the test's length, holding a `uname` that answers "forged".
class ForgedUnameOnPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_mkdtemp fills in the XXXXXX of folder_ in place, so folder_ holds the real path
    // afterwards.
    ASSERT_NE(g_mkdtemp(folder_.data()), nullptr);
    const std::string script = folder_ + "/uname";
    ASSERT_TRUE(g_file_set_contents(script.c_str(), "#!/bin/sh\necho forged\n", -1, nullptr));
    ASSERT_EQ(g_chmod(script.c_str(), 0755), 0);
    // PATH is kept for TearDown; the new folder goes in front so a bare uname finds the script
    // first.
    old_path_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    g_setenv("PATH", (folder_ + ":" + old_path_).c_str(), TRUE);
  }
  void TearDown() override {
    g_setenv("PATH", old_path_.c_str(), TRUE);
    // The script is removed before the folder, which must be empty for g_rmdir.
    g_remove((folder_ + "/uname").c_str());
    g_rmdir(folder_.c_str());
  }

 private:
  std::string folder_ = std::string(g_get_tmp_dir()) + "/brenvo-uname-XXXXXX";
  std::string old_path_;
};

TEST_F(ForgedUnameOnPath, TheSystemsOwnVersionCommandAnswers) {
  const std::vector<std::string_view> by_name{"uname"};
  ASSERT_EQ(get_platform_info(by_name).version, "forged");  // a bare name finds the forged one
  struct utsname system {};
  ASSERT_EQ(uname(&system), 0);
  const PlatformInfo info = get_platform_info();
  EXPECT_EQ(info.os, "linux");
  // uname -sr prints sysname and release joined by a space, so a match shows the default command
  // ran the system's uname and not the forged one.
  EXPECT_EQ(info.version, std::string(system.sysname) + " " + system.release);
  EXPECT_THAT(version_command(), ::testing::ElementsAre("/bin/uname", "-sr"));
}

TEST(PlatformInfo, JsonIsCompactOrderedAndEscaped) {
  EXPECT_EQ(write_platform_info_json({"linux", "x86_64", "unknown", "1.0.3"}),
            R"({"os":"linux","arch":"x86_64","version":"unknown","app_version":"1.0.3"})");
  EXPECT_EQ(write_platform_info_json({"linux", "x86_64", "a\"b\\c\n\x01 é", "1.0.3"}),
            "{\"os\":\"linux\",\"arch\":\"x86_64\",\"version\":\"a\\\"b\\\\c\\n\\u0001 é\",\"app_version\":\"1.0.3\"}");
}

}  // namespace
}  // namespace brenvo
