#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform_info.hpp"

namespace brenvo {
namespace {

struct VersionCase {
  const char* name;
  std::vector<std::string_view> command;
  std::string version;
};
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
  EXPECT_NE(get_platform_info(pid).version, get_platform_info(pid).version);
}

TEST(PlatformInfo, SystemVersionCommandAnswers) {
  const PlatformInfo info = get_platform_info();
  EXPECT_EQ(info.os, "linux");
  EXPECT_NE(info.version, "unknown");
  EXPECT_FALSE(info.version.empty());
  EXPECT_THAT(version_command(), ::testing::ElementsAre("uname", "-sr"));
}

TEST(PlatformInfo, JsonIsCompactOrderedAndEscaped) {
  EXPECT_EQ(write_platform_info_json({"linux", "x86_64", "unknown", "1.0.3"}),
            R"({"os":"linux","arch":"x86_64","version":"unknown","app_version":"1.0.3"})");
  EXPECT_EQ(write_platform_info_json({"linux", "x86_64", "a\"b\\c\n\x01 é", "1.0.3"}),
            "{\"os\":\"linux\",\"arch\":\"x86_64\",\"version\":\"a\\\"b\\\\c\\n\\u0001 é\",\"app_version\":\"1.0.3\"}");
}

}  // namespace
}  // namespace brenvo
