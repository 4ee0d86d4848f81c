/*
 * Checks how the shell's dispatcher answers page calls from the main window. Each CallCase runs
 * against a fresh RunningShell and compares the ok flag, the exact reply text and the count of
 * open windows afterwards. Further tests cover calls from another origin and how size arguments
 * reach the window config. They also cover get_platform_info's argument handling, reply shape and
 * running of its version command off the UI thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell_constants.hpp"
#include "shell_fixture.hpp"

namespace brenvo {
namespace {

using ::testing::MatchesRegex;

// One page call from main and the answer it must get.
struct CallCase {
  const char* name;
  const char* command;
  const char* args;  // JSON
  bool ok;
  const char* payload;  // the reply's JSON text
  // Open windows after the call, main included: 1 means nothing opened.
  std::size_t windows_after;
};
// Lets gtest print a case by its name alone in failure messages.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public ::testing::TestWithParam<CallCase> {};

TEST_P(Dispatch, AnswersExactly) {
  const CallCase& c = GetParam();
  testing::RunningShell shell;
  // args is parsed from the case's JSON text, so each case controls the exact types sent.
  const auto reply = shell.call("main", c.command, fw::Json::parse(c.args));
  EXPECT_EQ(reply.ok, c.ok);
  EXPECT_EQ(reply.payload, c.payload);
  EXPECT_EQ(shell.backend().open_windows().size(), c.windows_after);
}

// A successful open_window answers null and adds one window. A bad or missing argument names the
// key and command in the error and opens nothing. label is checked before the absent keys,
// sessionId must be camel case, extra keys are ignored, and open_multi_display opens three
// windows. Names match exactly: a changed case or a trailing blank is not found, and the quoted
// name gives two spaces.
INSTANTIATE_TEST_SUITE_P(
    Calls, Dispatch,
    ::testing::Values(
        CallCase{"integer_width", "open_window",
                 R"({"label":"w1","title":"T","route":"/app","width":800,"height":600})", true, "null", 2},
        CallCase{"string_width", "open_window",
                 R"({"label":"w1","title":"T","route":"/app","width":"800","height":600})", false,
                 R"("invalid args `width` for command `open_window`: invalid type: a string, expected a number")",
                 1},
        CallCase{"null_height", "open_window",
                 R"({"label":"w1","title":"T","route":"/app","width":800,"height":null})", false,
                 R"("invalid args `height` for command `open_window`: invalid type: null, expected a number")",
                 1},
        CallCase{"missing_title", "open_window", R"({"label":"w1","route":"/app","width":800,"height":600})", false,
                 R"("invalid args `title` for command `open_window`: command open_window missing required key title")", 1},
        CallCase{"label_read_first", "open_window", R"({"label":5})", false,
                 R"("invalid args `label` for command `open_window`: invalid type: a number, expected a string")",
                 1},
        CallCase{"snake_case_session_key", "open_zenth_studio", R"({"session_id":"abc"})", false,
                 R"("invalid args `sessionId` for command `open_zenth_studio`: command open_zenth_studio missing required key sessionId")",
                 1},
        CallCase{"multi_display_session", "open_multi_display", R"({"sessionId":"abc"})", true, "null", 4},
        CallCase{"studio_session", "open_zenth_studio", R"({"sessionId":"abc","extra":1})", true, "null", 2},
        CallCase{"case_changed_name", "Open_window",
                 R"({"label":"w1","title":"T","route":"/app","width":800,"height":600})", false,
                 R"("Command Open_window not found")", 1},
        CallCase{"trailing_blank", "open_window ",
                 R"({"label":"w1","title":"T","route":"/app","width":800,"height":600})", false,
                 R"("Command open_window  not found")", 1}),
    [](const auto& p) { return std::string(p.param.name); });

// After main navigates to another origin, the same call that succeeds in studio_session is refused
// as not allowed by the ACL, and no window opens.
TEST(DispatchOrigin, CallsFromAnotherOriginNeverReachTheDispatcher) {
  testing::RunningShell shell;
  shell.backend().navigate("main", "https://elsewhere.example/app");
  const auto reply = shell.call("main", "open_zenth_studio", {{"sessionId", "abc"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.payload, R"("Command open_zenth_studio not allowed by ACL")");
  EXPECT_EQ(shell.backend().open_windows().size(), 1u);
}

// Width 800 arrives as 800.0, and a fractional height of 600.5 is accepted and kept as is.
TEST(DispatchWindowSize, IntegerWidthBecomesTheWindowsInnerWidth) {
  testing::RunningShell shell;
  ASSERT_TRUE(shell.call("main", "open_window",
                         {{"label", "w1"}, {"title", "T"}, {"route", "/app"}, {"width", 800}, {"height", 600.5}})
                  .ok);
  const auto* window = shell.backend().window("w1");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->config.width, 800.0);
  EXPECT_EQ(window->config.height, 600.5);
}

TEST(DispatchPlatformInfo, IgnoresArgumentsAndKeepsMemberOrder) {
  testing::RunningShell shell;
  // It reads no key, so arguments that are not an object do not matter either.
  for (const fw::Json& args : {fw::Json{{"os", "windows"}, {"x", 1}}, fw::Json::array({1, 2}), fw::Json("x")}) {
    const auto reply = shell.call("main", "get_platform_info", args);
    ASSERT_TRUE(reply.ok) << args.dump();
    // os is linux, arch is lower-case letters, digits or underscores, version is any text without
    // quotes and app_version is 1.0.3, in that order with no spaces.
    EXPECT_THAT(reply.payload,
                MatchesRegex(R"(\{"os":"linux","arch":"[a-z0-9_]+","version":"[^"]*","app_version":"1\.0\.3"\})"));
  }
}

TEST(DispatchPlatformInfo, RunsTheVersionCommandAfreshForEachCallOffTheUiThread) {
  // The version is the running shell's process id: every run of the command tells another one.
  const std::vector<std::string_view> command{"sh", "-c", "sleep 0.2; echo $$"};
  testing::RunningShell shell(command);
  const std::string first_id = shell.send("main", "get_platform_info", fw::Json::object());
  EXPECT_FALSE(shell.answer_of("main", first_id).has_value()) << "answered while the command still runs";
  const std::string second_id = shell.send("main", "get_platform_info", fw::Json::object());  // waits for the next run
  // Different versions for the first two calls show the second did not share the first's run; the
  // third, made after both, ran again too.
  const auto first = shell.wait("main", first_id);
  const auto second = shell.wait("main", second_id);
  const auto third = shell.call("main", "get_platform_info", fw::Json::object());
  ASSERT_TRUE(first.ok && second.ok && third.ok);
  EXPECT_THAT(first.payload, MatchesRegex(R"(\{"os":"linux","arch":"[a-z0-9_]+","version":"[0-9]+","app_version":"1\.0\.3"\})"));
  EXPECT_NE(first.payload, second.payload);
  EXPECT_NE(second.payload, third.payload);
}

}  // namespace
}  // namespace brenvo
