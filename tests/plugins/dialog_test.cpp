/*
 * Tests the dialog plugin on the headless backend. Each test sends a page call and checks the
 * dialog spec the backend recorded. It then answers the dialog as the user would, drains the loop,
 * and reads the reply by the call's id. send does not wait, so a reply appears only after the
 * dialog is answered and the loop drained. Bad arguments and the page script the plugin installs
 * are covered too.
 */
#include "fw/plugins/dialog.hpp"

#include <gtest/gtest.h>

#include "plugin_harness.hpp"

namespace {

using fw::Json;
using Spec = fw::MessageDialogSpec;

// Builds a harness that holds only the dialog plugin.
struct DialogFixture : ::testing::Test {
  DialogFixture() {
    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(fw::plugins::dialog::init());
    app = std::make_unique<plugintest::Harness>(std::move(plugins));
  }
  fw::headless::Backend& backend() const { return app->backend(); }
  std::unique_ptr<plugintest::Harness> app;
};

// message replies null, while confirm and ask reply with the user's choice as a boolean.
TEST_F(DialogFixture, MessageDialogsAnswerWhenTheUserClosesThem) {
  struct Case {
    const char* command;
    Spec::Buttons buttons;
    bool user_ok;
    Json reply;
  } cases[] = {
      {"message", Spec::Buttons::Ok, true, Json(nullptr)},
      {"confirm", Spec::Buttons::OkCancel, true, Json(true)},
      {"confirm", Spec::Buttons::OkCancel, false, Json(false)},
      {"ask", Spec::Buttons::YesNo, true, Json(true)},
      {"ask", Spec::Buttons::YesNo, false, Json(false)},
  };
  for (const auto& c : cases) {
    // dialogs_shown accumulates across iterations, so counting first lets the check below confirm
    // one new dialog per call.
    const std::size_t shown = backend().dialogs_shown().size();
    auto id = app->send(std::string("plugin:dialog|") + c.command, Json{{"message", "Sure?"}});
    // The loop is idle and the call still waits: nothing blocked on the dialog.
    EXPECT_FALSE(app->answer_of(id)) << c.command;
    ASSERT_EQ(backend().dialogs_shown().size(), shown + 1);
    const auto& spec = *backend().dialogs_shown().back().message;
    EXPECT_EQ(spec.message, "Sure?");
    EXPECT_EQ(spec.buttons, c.buttons) << c.command;
    EXPECT_EQ(spec.title, "Plugin Test");  // no title: the application's name
    EXPECT_EQ(spec.parent_window, "main");
    // The user's choice is given here, but the reply only exists after the drain below.
    ASSERT_TRUE(backend().answer_dialog(c.user_ok));
    backend().drain();
    auto answer = app->answer_of(id);
    ASSERT_TRUE(answer) << c.command;
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, c.reply) << c.command;
  }
}

// The optional title, kind and button labels are copied into the recorded spec unchanged.
TEST_F(DialogFixture, MessageOptionsReachTheDialog) {
  app->send("plugin:dialog|confirm", Json{{"message", "Delete?"},
                                          {"title", "Careful"},
                                          {"kind", "warning"},
                                          {"okLabel", "Delete"},
                                          {"cancelLabel", "Keep"}});
  const auto& spec = *backend().dialogs_shown().back().message;
  EXPECT_EQ(spec.title, "Careful");
  EXPECT_EQ(spec.kind, Spec::Kind::Warning);
  EXPECT_EQ(spec.ok_label, "Delete");
  EXPECT_EQ(spec.cancel_label, "Keep");
}

// The four argument sets are a missing message, a numeric message, an unknown kind and a boolean
// title. Each is refused at once with invalid args, and no dialog is recorded.
TEST_F(DialogFixture, BadArgumentsAreRefusedWithoutADialog) {
  for (const Json& args : {Json::object(), Json{{"message", 3}}, Json{{"message", "x"}, {"kind", "loud"}},
                           Json{{"message", "x"}, {"title", false}}}) {
    auto answer = app->call("plugin:dialog|message", args);
    ASSERT_TRUE(answer) << args.dump();
    EXPECT_FALSE(answer->ok) << args.dump();
    EXPECT_NE(answer->error().find("invalid args"), std::string::npos) << answer->error();
  }
  EXPECT_TRUE(backend().dialogs_shown().empty());
}

// A single open replies with one path, multiple replies with an array, and a cancelled dialog
// replies null whatever the options.
TEST_F(DialogFixture, FileDialogsReplyWithPathsOrNull) {
  using Paths = std::optional<std::vector<std::string>>;
  struct Case {
    const char* command;
    Json options;
    Paths chosen;
    Json reply;
  } cases[] = {
      {"open", Json::object(), Paths{{"/home/ann/a.txt"}}, Json("/home/ann/a.txt")},
      {"open", Json{{"multiple", true}}, Paths{{"/a", "/b"}}, Json{"/a", "/b"}},
      {"open", Json{{"multiple", true}}, std::nullopt, Json(nullptr)},
      {"open", Json{{"directory", true}}, std::nullopt, Json(nullptr)},
      {"save", Json{{"defaultPath", "/home/ann/r.csv"}}, Paths{{"/home/ann/r.csv"}}, Json("/home/ann/r.csv")},
      {"save", Json::object(), std::nullopt, Json(nullptr)},
  };
  for (const auto& c : cases) {
    auto id = app->send(std::string("plugin:dialog|") + c.command, Json{{"options", c.options}});
    EXPECT_FALSE(app->answer_of(id));
    // Whether a path was chosen also decides whether the dialog counts as accepted or cancelled.
    ASSERT_TRUE(backend().answer_dialog(c.chosen.has_value(), c.chosen));
    backend().drain();
    auto answer = app->answer_of(id);
    ASSERT_TRUE(answer) << c.command << " " << c.options.dump();
    EXPECT_TRUE(answer->ok);
    EXPECT_EQ(answer->value, c.reply) << c.command << " " << c.options.dump();
  }
}

TEST_F(DialogFixture, FileOptionsReachTheDialog) {
  app->send("plugin:dialog|open",
            Json{{"options",
                  {{"title", "Pick"}, {"multiple", true}, {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}}}});
  const auto& spec = *backend().dialogs_shown().back().file;
  EXPECT_EQ(spec.mode, fw::FileDialogSpec::Mode::Open);
  EXPECT_EQ(spec.title, "Pick");
  EXPECT_TRUE(spec.multiple);
  ASSERT_EQ(spec.filters.size(), 1u);
  EXPECT_EQ(spec.filters[0].name, "CSV");
  EXPECT_EQ(spec.filters[0].extensions, std::vector<std::string>{"csv"});
}

// The plugin adds a page script that goes through plugin:dialog|confirm. The test checks the last
// script added.
TEST_F(DialogFixture, InstallsTheAlertConfirmScript) {
  const auto& scripts = backend().page_scripts().scripts;
  ASSERT_FALSE(scripts.empty());
  EXPECT_NE(scripts.back().find("plugin:dialog|confirm"), std::string_view::npos);
}

}  // namespace
