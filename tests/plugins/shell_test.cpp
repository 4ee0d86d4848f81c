/*
 * Tests the shell plugin's open command at two levels. The first is OpenPolicy alone:
 * from_settings takes true, false, a pattern string or nothing, and check() accepts a target or
 * returns an error with a message. The second is the whole page road through the harness, with an
 * opener callback that records targets in a shared list instead of opening them. One table of
 * targets serves both levels, so the policy and the page road must agree case by case. Other tests
 * cover the length bound on a small stack, refusal messages, the unserved execute command, the
 * installed link-click script, and a build stopped by a bad pattern.
 */
#include "fw/plugins/shell.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin_harness.hpp"
#include "shell/open_policy.hpp"

namespace {

using fw::Json;

// One row of the target table: the string and whether the default policy accepts it.
struct Target {
  const char* target;
  bool accepted;
};

// The default setting {"open": true}.
const Target default_targets[] = {
    {"https://example.com/page", true},
    {"http://example.com", true},
    {"mailto:ann@example.com", true},
    {"tel:+4912345", false},  // "\w" after "tel:" must follow at once
    {"tel:4912345", true},
    {"tel:", false},
    {"tel:1", false},  // a word character, but nothing behind it
    {"mailto:", false},
    {"https://", false},
    {"https://a", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"docs/readme.html", false},
    {"/usr/bin/xterm", false},
    {" https://example.com", false},
    {"\thttps://example.com", false},
    {"HTTPS://example.com", false},
    {"ftp://example.com/file", false},
    {"https://example.com/\nsecond", false},  // control characters never reach a handler
    {"mailto:ann@example.com?subject=hi&body=x", true},
    {"mailto:ann@example.com?attach=/home/ann/.ssh/id_rsa", false},
    {"mailto:ann@example.com?subject=x&Attachment=~/.bashrc", false},
    {"mailto:ann@example.com?ATTACH=x", false},
    {"mailto:ann@example.com?%61ttach=x", false},
    {"mailto:ann@example.com?subject=x;attach=y", false},
    {"mailto:ann@example.com?subject=attach", true},  // a value, not a parameter name
    {"https://example.com/?attach=x", true},          // only mailto: attaches files
    // mailto: fields come from an allow list: to, cc, bcc, subject, body
    {"mailto:ann@example.com?to=bo@example.com&cc=cy@example.com&bcc=di@example.com&subject=s&body=b", true},
    {"mailto:ann@example.com?SUBJECT=s&Body=b&%62cc=x", true},
    {"mailto:ann@example.com?subject=hi&", true},  // an empty field carries nothing
    {"mailto:ann@example.com?subject=x?attach=/etc/passwd", false},
    {"mailto:ann@example.com?attach%00=/etc/passwd", false},
    {"mailto:ann@example.com?+attach=/etc/passwd", false},
    {"mailto:ann@example.com?insert=/etc/passwd", false},
    {"mailto:ann@example.com?subject=x#&attach=/etc/passwd", false},
    {"mailto:ann@example.com%3Fattach=/etc/passwd", false},
    {"mailto:ann@example.com?=x", false},
    {"mailto:ann@example.com?subject%=x", false},  // a broken escape
    // "\w" is a word character of any script
    {"https://\xc3\xb1" "andu.example/", true},
    {"https://\xcf\x80\xce\xb1\xcf\x81\xce\xac.example/", true},
    {"mailto:\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0@example.com", true},
    {"https://-example.com/", false},
    {"https://\xff" "example.com/", false},  // not UTF-8
};

// check() gives a value on acceptance. On refusal, its error must carry a non-empty message.
TEST(OpenPolicy, DefaultSettingAcceptsExactlyThePattern) {
  auto policy = fw::plugins::shell::OpenPolicy::from_settings(Json{{"open", true}});
  ASSERT_TRUE(policy);
  for (const auto& c : default_targets) {
    auto checked = policy->check(c.target);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.target;
    if (!checked) {
      EXPECT_FALSE(checked.error().message.empty());
    }
  }
}

// The matcher's stack use does not grow with the target: a target at the length bound is matched
// on a thread with a small stack, where a recursive matcher overflows it. One byte more is refused
// before matching.
TEST(OpenPolicy, LongTargetsAreMatchedWithoutRecursionUpToTheBound) {
  auto policy = fw::plugins::shell::OpenPolicy::from_settings(Json{{"open", true}});
  ASSERT_TRUE(policy);
  const std::size_t bound = fw::plugins::shell::max_target_length;
  // The padded string is cut back to exactly max_target_length bytes. over is one byte longer, so
  // it tests the first length past the bound.
  std::string at_bound = "https://example.com/?q=" + std::string(bound, 'a');
  at_bound.resize(bound);
  const std::string over = at_bound + "a";

  std::optional<bool> at_bound_ok;
  std::optional<std::string> over_error;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // The thread gets a 128 KiB stack, which a matcher whose depth grows with the target would
  // exhaust on a target this long.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
  // pthread_create passes a single void*, so the policy, inputs and result slots travel as
  // pointers in one struct. The captureless lambda converts to the plain function pointer pthread
  // needs.
  struct Work {
    const fw::plugins::shell::OpenPolicy* policy;
    const std::string* at_bound;
    const std::string* over;
    std::optional<bool>* at_bound_ok;
    std::optional<std::string>* over_error;
  } work{&*policy, &at_bound, &over, &at_bound_ok, &over_error};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* data) -> void* {
                  auto* w = static_cast<Work*>(data);
                  *w->at_bound_ok = w->policy->check(*w->at_bound).has_value();
                  auto refused = w->policy->check(*w->over);
                  *w->over_error = refused ? "" : refused.error().message;
                  return nullptr;
                },
                &work),
            0);
  // Joining makes the thread's writes to the result slots visible before they are read below.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(at_bound_ok, true);
  ASSERT_TRUE(over_error);
  EXPECT_NE(over_error->find(std::to_string(bound)), std::string::npos) << *over_error;
}

TEST(OpenPolicy, SettingValues) {
  using fw::plugins::shell::OpenPolicy;
  // With false the policy is built but accepts nothing.
  auto off = OpenPolicy::from_settings(Json{{"open", false}});
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->check("https://example.com"));

  // A string setting is used as the pattern instead of the default one.
  auto custom = OpenPolicy::from_settings(Json{{"open", "^https://docs\\.example\\.com/"}});
  ASSERT_TRUE(custom);
  EXPECT_TRUE(custom->check("https://docs.example.com/x"));
  EXPECT_FALSE(custom->check("https://example.com/x"));
  EXPECT_FALSE(custom->check("mailto:ann@docs.example.com?attach=x"));

  EXPECT_TRUE(OpenPolicy::from_settings(Json(nullptr)));  // no setting: the default pattern
  // A pattern that does not compile and a setting that is neither a bool nor a string both fail in
  // from_settings.
  EXPECT_FALSE(OpenPolicy::from_settings(Json{{"open", "("}}));
  EXPECT_FALSE(OpenPolicy::from_settings(Json{{"open", 3}}));
}

struct ShellFixture : ::testing::Test {
  // Held by shared_ptr so the opener's copy keeps the list alive inside the plugin, and the
  // fixture reads what it recorded.
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();

  plugintest::Harness make(Json settings = Json{{"open", true}}) {
    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    auto sink = opened;
    // The opener records the target and reports success without opening anything, so only targets
    // that pass the policy ever reach it.
    plugins.push_back(fw::plugins::shell::init([sink](const std::string& target) -> fw::Result<void> {
      sink->push_back(target);
      return {};
    }));
    plugintest::HarnessOptions options;
    options.shell_settings = std::move(settings);
    return plugintest::Harness(std::move(plugins), options);
  }
};

// The targets the opener saw must equal the accepted ones in table order, which shows a refused
// target never reached it. An accepted call answers with null.
TEST_F(ShellFixture, OpenThroughThePageRoadOpensOnlyAcceptedTargets) {
  auto app = make();
  std::vector<std::string> expected;
  for (const auto& c : default_targets) {
    if (!g_utf8_validate(c.target, -1, nullptr)) continue;  // a page's JSON text cannot carry it
    auto answer = app.call("plugin:shell|open", Json{{"path", c.target}});
    ASSERT_TRUE(answer) << c.target;
    EXPECT_EQ(answer->ok, c.accepted) << c.target << ": " << answer->value.dump();
    if (c.accepted) {
      EXPECT_TRUE(answer->value.is_null());
      expected.push_back(c.target);
    }
  }
  EXPECT_EQ(*opened, expected);
}

TEST_F(ShellFixture, RefusalsNameTheReason) {
  auto app = make();
  auto answer = app.call("plugin:shell|open", Json{{"path", "file:///etc/passwd"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  // The refusal quotes the target it turned down.
  EXPECT_NE(answer->error().find("file:///etc/passwd"), std::string::npos) << answer->error();

  answer = app.call("plugin:shell|open", Json{{"path", "mailto:a@b.c?subject=x?attach=/etc/passwd"}});
  ASSERT_TRUE(answer);
  // A mailto refusal lists the allowed fields and names the field that broke the rule.
  EXPECT_NE(answer->error().find("to, cc, bcc, subject and body; `attach` is not allowed"), std::string::npos)
      << answer->error();

  // An extra "with" argument is refused even for an otherwise accepted target.
  answer = app.call("plugin:shell|open", Json{{"path", "https://example.com"}, {"with", "firefox"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);

  answer = app.call("plugin:shell|open", Json::object());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  // With no arguments, the error names the missing `path`. After every refusal here, the opener
  // must still be empty.
  EXPECT_NE(answer->error().find("`path`"), std::string::npos) << answer->error();
  EXPECT_TRUE(opened->empty());
}

TEST_F(ShellFixture, OpenSwitchedOffRefusesEverything) {
  auto app = make(Json{{"open", false}});
  auto answer = app.call("plugin:shell|open", Json{{"path", "https://example.com/page"}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  // With open switched off, even a target the default accepts never reaches the opener.
  EXPECT_TRUE(opened->empty());
}

TEST_F(ShellFixture, ProgramCommandsAreNotServed) {
  auto app = make();
  // "plugin:shell|execute" is granted in the harness, so "not found" comes from the plugin not
  // offering it.
  auto answer = app.call("plugin:shell|execute", Json{{"program", "sh"}, {"args", {"-c", "id"}}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error(), "Command plugin:shell|execute not found");
}

TEST_F(ShellFixture, InstallsTheLinkClickScript) {
  auto app = make();
  // The plugin adds a page script, expected last in the list, that calls plugin:shell|open for
  // link clicks.
  const auto& scripts = app.backend().page_scripts().scripts;
  ASSERT_FALSE(scripts.empty());
  EXPECT_NE(scripts.back().find("plugin:shell|open"), std::string_view::npos);
}

TEST(ShellSettings, ABadPatternStopsTheBuild) {
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(fw::plugins::shell::init([](const std::string&) -> fw::Result<void> { return {}; }));
  plugintest::HarnessOptions options;
  // A pattern that does not compile makes the build fail, so the Harness never starts the app.
  options.shell_settings = Json{{"open", "(unclosed"}};
  plugintest::Harness app(std::move(plugins), options);
  ASSERT_TRUE(app.build_error());
  // The build error mentions "shell", pointing at the plugin whose setting was bad.
  EXPECT_NE(app.build_error()->display().find("shell"), std::string::npos);
}

}  // namespace
