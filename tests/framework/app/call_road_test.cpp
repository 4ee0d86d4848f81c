// The road of a page call on the headless backend: call key, page generation, request limits,
// origin kind, gate, routing, argument reading and the one answer of every admitted call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "headless_app.hpp"

namespace fw::testing {
namespace {

// The application's handler: `echo` answers its `text` argument, `number` its `n`, `later` keeps
// the call and answers when the test says so.
std::optional<Invoke>& kept() {
  // Holds the call of the `later` command beyond the handler. It is static and so shared by every
  // test; the tests that keep a call reset it before they end.
  static std::optional<Invoke> call;
  return call;
}

// Returns false for any other command, which the road then answers with `Command X not found`;
// argument errors are answered by the handler itself.
bool handler(Invoke& call) {
  if (call.command() == "echo") {
    auto text = call.text_arg("text");
    if (!text) call.reject(text.error().display());
    else call.resolve(*text);
    return true;
  }
  if (call.command() == "number") {
    auto n = call.number_arg("n");
    // number_arg yields a number, so the integer 800 comes back as 800.0.
    call.answer(n ? Result<Json>(*n) : std::unexpected(n.error()));
    return true;
  }
  if (call.command() == "later") {
    // Moving the call out leaves its answer to whoever holds kept().
    kept().emplace(std::move(call));
    return true;
  }
  return false;
}

class Greeter final : public Plugin {
 public:
  std::string_view name() const override { return "greeter"; }
  // Serves only hello; any other command of the module, even a granted one, falls through.
  bool handle(Invoke& call) override {
    if (call.plugin_command() != "hello") return false;
    call.resolve("hello from " + call.window());
    return true;
  }
};

class CallRoad : public ::testing::Test {
 protected:
  // The grants cover two greeter commands for the window main and any window matching map_*.
  // absent is granted but served by nobody, so it passes the gate and is then not found, while an
  // ungranted command stops at the gate.
  CallRoad()
      : h(make_context(grants_for({"plugin:greeter|hello", "plugin:greeter|absent"}, {"main", "map_*"})),
          [](Builder& builder) { builder.plugin(std::make_unique<Greeter>()).invoke_handler(&handler); }) {
    h.start();
  }
  // Builds a call envelope. args is inserted as raw JSON text, so cases can pass arrays, strings
  // or any other value.
  static std::string request(std::string_view cmd, std::string_view args = "{}", std::string_view id = "c1") {
    return R"({"id":")" + std::string(id) + R"(","cmd":")" + std::string(cmd) + R"(","args":)" + std::string(args) + "}";
  }
  // The one answer the window's page received for the last call, as "ok: payload" / "err: text".
  std::string last(const std::string& window = "main") {
    const auto& replies = h.backend->replies(window);
    if (replies.empty()) return "(none)";
    const auto& r = replies.back();
    if (r.ok) return "ok: " + r.payload;
    // An error payload is a JSON string, parsed here to its text.
    return "err: " + Json::parse(r.payload).get<std::string>();
  }
  HeadlessApp h;
};

struct CallCase {
  const char* name;
  const char* cmd;
  const char* args;
  const char* answer;
};

class CallCases : public CallRoad, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallCases, AnswerAsExpected) {
  h.backend->call("main", request(GetParam().cmd, GetParam().args));
  EXPECT_EQ(last(), GetParam().answer);
  EXPECT_EQ(h.backend->replies("main").size(), 1u) << "every call gets exactly one answer";
}

// Extra arguments are ignored, command names match with case, and arguments that are not an object
// read as missing every key. A command outside the grants, or one naming an unknown module, is
// refused by the gate before any handler sees it.
INSTANTIATE_TEST_SUITE_P(
    Road, CallCases,
    ::testing::Values(
        CallCase{"app_command", "echo", R"({"text":"hi","extra":1})", R"(ok: "hi")"},
        CallCase{"integer_is_a_number", "number", R"({"n":800})", "ok: 800.0"},
        CallCase{"missing_key", "echo", "{}",
                 "err: invalid args `text` for command `echo`: command echo missing required key text"},
        CallCase{"wrong_type", "echo", R"({"text":5})",
                 "err: invalid args `text` for command `echo`: invalid type: a number, expected a string"},
        CallCase{"null_is_not_a_text", "echo", R"({"text":null})",
                 "err: invalid args `text` for command `echo`: invalid type: null, expected a string"},
        CallCase{"bool_is_not_a_number", "number", R"({"n":true})",
                 "err: invalid args `n` for command `number`: invalid type: a boolean, expected a number"},
        CallCase{"args_not_an_object", "echo", "[1,2]",
                 "err: invalid args `text` for command `echo`: command echo missing required key text"},
        CallCase{"args_a_text", "echo", R"("text")",
                 "err: invalid args `text` for command `echo`: command echo missing required key text"},
        CallCase{"unknown_app_command", "Echo", "{}", "err: Command Echo not found"},
        CallCase{"empty_name", "", "{}", "err: Command  not found"},
        CallCase{"plugin_command", "plugin:greeter|hello", "{}", R"(ok: "hello from main")"},
        CallCase{"granted_but_not_served", "plugin:greeter|absent", "{}", "err: Command plugin:greeter|absent not found"},
        CallCase{"no_grant", "plugin:greeter|bye", "{}", "err: Command plugin:greeter|bye not allowed by ACL"},
        CallCase{"no_such_module", "plugin:nobody|hello", "{}", "err: Command plugin:nobody|hello not allowed by ACL"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CallRoad, ABytesPayloadIsNotNamedArguments) {
  // The envelope carries bytes in place of args, so a read of a named argument fails with its own
  // text.
  h.backend->call("main", R"({"id":"b1","cmd":"echo","bytes":"AAEC"})");
  EXPECT_EQ(last(), "err: invalid args `text` for command `echo`: command echo expected a value for key text but "
                    "the IPC call used a bytes payload");
}

TEST_F(CallRoad, TheGateJudgesTheCallingWindow) {
  // Both new windows are sent to the application's origin so that only their labels differ. map_
  // matches map_*, while Main is not main, since labels compare with case.
  ASSERT_TRUE(WindowBuilder(h.handle(), "map_", WebviewUrl{}).build());
  ASSERT_TRUE(WindowBuilder(h.handle(), "Main", WebviewUrl{}).build());
  h.backend->navigate("map_", std::string(app_origin) + "/zenth");
  h.backend->navigate("Main", std::string(app_origin) + "/zenth");
  h.backend->call("map_", request("plugin:greeter|hello"));
  h.backend->call("Main", request("plugin:greeter|hello"));
  EXPECT_EQ(last("map_"), R"(ok: "hello from map_")");
  EXPECT_EQ(last("Main"), "err: Command plugin:greeter|hello not allowed by ACL");
}

TEST_F(CallRoad, ARemotePageNeedsAGrantEvenForTheApplicationsOwnCommands) {
  // Each URL differs from the application's origin by port, host, scheme or a host suffix; from
  // there even the application's own commands need a grant. Returning to the origin, whatever the
  // path and query, restores them.
  for (const char* url : {"https://app.example.test:8443/app", "https://evil.example/", "http://app.example.test/app",
                          "https://app.example.test.evil.example/"}) {
    h.backend->navigate("main", url);
    h.backend->call("main", request("echo", R"({"text":"hi"})"));
    EXPECT_EQ(last(), "err: Command echo not allowed by ACL") << url;
    h.backend->call("main", request("plugin:greeter|hello"));
    EXPECT_EQ(last(), "err: Command plugin:greeter|hello not allowed by ACL") << url;
  }
  h.backend->navigate("main", std::string(app_origin) + "/elsewhere?x=1");
  h.backend->call("main", request("echo", R"({"text":"back"})"));
  EXPECT_EQ(last(), R"(ok: "back")");
}

TEST_F(CallRoad, ACallWithAnotherKeyOrFromAPageNoLongerShownIsDroppedWithoutAnAnswer) {
  std::string key = h.backend->page_scripts().call_key;
  std::string other = key;
  // Changes the last character so that the key differs in exactly one place.
  other.back() = other.back() == '0' ? '1' : '0';
  ::testing::internal::CaptureStderr();
  h.backend->call("main", request("echo", R"({"text":"x"})"), other);
  h.backend->call("main", request("echo", R"({"text":"x"})"), "");
  std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(h.backend->replies("main").empty());
  EXPECT_THAT(diagnostics, ::testing::HasSubstr("call key does not match"));
  // The diagnostic must not reveal the real key, checked by its first eight characters.
  EXPECT_THAT(diagnostics, ::testing::Not(::testing::HasSubstr(key.substr(0, 8))));

  h.backend->navigate("main", std::string(app_origin) + "/next");
  ::testing::internal::CaptureStderr();
  // After a navigation, a call carrying the older page's number is dropped silently too.
  h.backend->call("main", request("echo", R"({"text":"x"})"), std::nullopt, 1);  // the page before
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(h.backend->replies("main").empty());
}

TEST_F(CallRoad, EveryDroppedPostIsLetGoAndItsDiagnosticsAreLimitedPerWebView) {
  ASSERT_TRUE(WindowBuilder(h.handle(), "map_", WebviewUrl{}).build());
  const std::string key = h.backend->page_scripts().call_key;
  ::testing::internal::CaptureStderr();
  // 100 rounds of three bad posts give 300 diagnostics for main; map_ gets one.
  for (int i = 0; i < 100; ++i) {
    h.backend->post_text("main", "not an envelope");
    h.backend->post_text("main", key + " 1 not a request");
    h.backend->call("main", request("echo", R"({"text":"x"})"), "wrong");
  }
  h.backend->post_text("map_", "not an envelope");
  std::string diagnostics = ::testing::internal::GetCapturedStderr();
  // Every dropped post is still released by the road, so none is left waiting.
  EXPECT_EQ(h.backend->unanswered_posts(), 0u);
  EXPECT_TRUE(h.backend->replies("main").empty());
  auto lines_about = [&](std::string_view webview) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = diagnostics.find("of the web view `" + std::string(webview) + "`:", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // At most five lines per web view are written, and map_'s line counts against its own limit, not
  // main's.
  EXPECT_LE(lines_about("main"), 5u) << diagnostics;
  EXPECT_EQ(lines_about("map_"), 1u) << "another web view's lines are its own";

  // The count of the lines not written comes when the web view goes.
  ::testing::internal::CaptureStderr();
  h.backend->close_window("map_");
  h.backend->close_window("main");
  diagnostics = ::testing::internal::GetCapturedStderr();
  // 295 is main's 300 diagnostics less the five written, reported when main closes.
  EXPECT_THAT(diagnostics, ::testing::HasSubstr("295 more page-call diagnostics of the web view `main` were not written"));
}

TEST_F(CallRoad, AnAnswerForAPageThatHasGoneIsDropped) {
  // The kept call's page is replaced before the answer comes, so the answer has nowhere to go and
  // is dropped.
  h.backend->call("main", request("later"));
  ASSERT_TRUE(kept());
  h.backend->navigate("main", std::string(app_origin) + "/next");
  kept()->resolve("late");
  kept().reset();
  EXPECT_TRUE(h.backend->replies("main").empty());
}

TEST_F(CallRoad, AKeptCallThatIsDroppedUnansweredStillGetsItsOneAnswer) {
  h.backend->call("main", request("later"));
  // Destroying an unanswered Invoke still sends one error answer to the page.
  kept().reset();
  EXPECT_EQ(last(), "err: command later ended without a reply");
}

TEST_F(CallRoad, ARequestOverTheLimitsIsRefusedWithAClearText) {
  // 10000 nested arrays are over the limits. The refusal still answers, with the request's id.
  std::string deep = std::string(10000, '[') + std::string(10000, ']');
  h.backend->call("main", request("echo", deep, "deep1"));
  ASSERT_EQ(h.backend->replies("main").size(), 1u);
  EXPECT_EQ(h.backend->replies("main").back().id, "deep1");
  EXPECT_THAT(last(), ::testing::StartsWith("err: invalid page call: "));

  // 17u << 20 is 17 MiB of text, over the size limit; again the answer keeps the request's id.
  std::string big = R"({"text":")" + std::string(17u << 20, 'a') + R"("})";
  h.backend->call("main", request("echo", big, "big1"));
  EXPECT_EQ(h.backend->replies("main").back().id, "big1");
  EXPECT_THAT(last(), ::testing::StartsWith("err: invalid page call: "));
}

}  // namespace
}  // namespace fw::testing
