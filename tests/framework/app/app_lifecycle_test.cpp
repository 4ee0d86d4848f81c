// The application's life on the headless backend: plugins and callbacks in order, the configured
// window at ready, the setup step, windows by label, and the two ways the event loop ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "fw/log.hpp"
#include "headless_app.hpp"

namespace fw::testing {
namespace {

using ::testing::ElementsAre;

// Records plugin and setup events in order. As a function-local static it is shared by every test,
// so SetUp clears it before each one.
std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}

// Plugin that writes its initialisation, each window creation and its exit to the journal under
// its own name, and offers an optional page script. The script is kept as a view, so the text
// passed in must outlive the plugin, as string literals do.
class RecordingPlugin final : public Plugin {
 public:
  RecordingPlugin(std::string name, std::optional<std::string_view> script = std::nullopt)
      : name_(std::move(name)), script_(script) {}
  std::string_view name() const override { return name_; }
  std::optional<std::string_view> page_script() const override { return script_; }
  Result<void> initialize(AppHandle&, const Json&) override {
    journal().push_back("init " + name_);
    return {};
  }
  bool handle(Invoke&) override { return false; }
  void on_window_created(AppHandle&, Window& window) override {
    journal().push_back(name_ + " created " + window.label());
  }
  void on_exit(AppHandle&) override { journal().push_back(name_ + " exit"); }

 private:
  std::string name_;
  std::optional<std::string_view> script_;
};

// Setup step that records how many windows exist when it runs.
Result<void> recording_setup(AppHandle& app) {
  journal().push_back("setup, windows: " + std::to_string(app.window_labels().size()));
  return {};
}

Result<void> failing_setup(AppHandle&) { return fail(ErrorKind::Other, "no tray today"); }

class AppLifecycle : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
};

TEST_F(AppLifecycle, PluginsInitialiseInOrderAndTheSetupStepRunsAfterTheConfiguredWindow) {
  HeadlessApp h(make_context(), [](Builder& builder) {
    builder.plugin(std::make_unique<RecordingPlugin>("first", "/* first */"))
        .plugin(std::make_unique<RecordingPlugin>("second"))
        .setup(&recording_setup);
  });
  ASSERT_TRUE(h.app);
  // Plugins initialise while the application is built, before start, in the order they were added.
  EXPECT_THAT(journal(), ElementsAre("init first", "init second"));

  h.start();
  // start creates the configured window, calls each plugin's window hook in plugin order, and only
  // then runs the setup step, which sees that one window.
  EXPECT_THAT(journal(), ElementsAre("init first", "init second", "first created main", "second created main",
                                     "setup, windows: 1"));
  const auto* main = h.backend->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->url, "https://app.example.test/app");
  EXPECT_EQ(main->config.title, "Main");
  EXPECT_TRUE(main->config.center);

  // Every page gets the internal invoke function, then the API scripts, then the plugins' scripts.
  const auto& scripts = h.backend->page_scripts().scripts;
  // Four scripts: the invoke function, two API scripts and the first plugin's. The second plugin
  // offers none and adds nothing.
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[1], "/* api 1 */");
  EXPECT_EQ(scripts[2], "/* api 2 */");
  EXPECT_EQ(scripts[3], "/* first */");
  EXPECT_GE(h.backend->page_scripts().call_key.size(), 32u);
  // The desktop knows the program's windows by the settings' identifier.
  EXPECT_EQ(h.backend->application_id(), "test.app");
}

TEST_F(AppLifecycle, AFailingSetupStepStopsStartUpWithItsText) {
  HeadlessApp h(make_context(), [](Builder& builder) { builder.setup(&failing_setup); });
  auto result = h.app->run();
  ASSERT_FALSE(result);
  // The setup step's own text is wrapped in two prefixes.
  EXPECT_EQ(result.error().display(), "Failed to setup app: error encountered during setup hook: no tray today");
}

TEST_F(AppLifecycle, AConfiguredWindowThatCannotBeCreatedStopsStartUp) {
  HeadlessApp h(make_context(), [](Builder& builder) { builder.setup(&recording_setup); });
  // The configured window is created before the setup step, so its failure ends start-up with the
  // backend's text under the same outer prefix.
  h.backend->fail_next_window(Error{ErrorKind::Other, "no web view"});
  auto result = h.app->run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "Failed to setup app: no web view");
  EXPECT_TRUE(journal().empty());  // the setup step never ran
}

TEST_F(AppLifecycle, ClosingTheLastWindowEndsTheLoopWithZeroAndRunsTheExitHooks) {
  HeadlessApp h(make_context(), [](Builder& builder) { builder.plugin(std::make_unique<RecordingPlugin>("p")); });
  h.start();
  auto extra = WindowBuilder(h.handle(), "extra", WebviewUrl{}).build();
  ASSERT_TRUE(extra);

  // Closing one of two windows removes it from the labels and lookups but keeps the loop running;
  // closing the last one ends the loop with 0 after the plugins' exit hooks.
  h.backend->close_window("main");
  EXPECT_FALSE(h.backend->ended());
  EXPECT_THAT(h.handle().window_labels(), ElementsAre("extra"));
  EXPECT_FALSE(h.handle().get_window("main"));

  h.backend->close_window("extra");
  EXPECT_EQ(h.backend->exit_code(), 0);
  EXPECT_EQ(journal().back(), "p exit");
}

TEST_F(AppLifecycle, AnExitRequestEndsTheLoopWithItsCode) {
  HeadlessApp h;
  // The scripted action runs once the loop is going, and exit(3) makes run return 3.
  h.backend->script([&] { h.handle().exit(3); });
  EXPECT_EQ(h.app->run(), 3);
}

TEST_F(AppLifecycle, AnExitRequestThatCannotBeDeliveredLogsCleansUpAndExitsWithZero) {
  // Runs in a child process. The sink sends error records to standard error, where the death test
  // looks for the text. When the exit request cannot be delivered, the failure is logged and the
  // process still exits with 0.
  EXPECT_EXIT(
      {
        log::set_sink([](const log::Record& r) { std::fprintf(stderr, "%.*s\n", int(r.text.size()), r.text.data()); },
                      log::Level::Error);
        HeadlessApp h;
        h.start();
        h.backend->fail_exit_requests(Error{ErrorKind::Runtime, "loop gone"});
        h.handle().exit(0);
      },
      ::testing::ExitedWithCode(0), "failed to exit: runtime error: loop gone");
}

struct LabelCase {
  std::string label;
  std::string error;  // empty: accepted
};

class WindowLabels : public ::testing::TestWithParam<LabelCase> {};

// An empty error means the label must be accepted; otherwise build must fail with exactly that
// text.
TEST_P(WindowLabels, FollowTheLabelRule) {
  HeadlessApp h;
  h.start();
  auto made = WindowBuilder(h.handle(), GetParam().label, WebviewUrl{}).build();
  if (GetParam().error.empty()) {
    EXPECT_TRUE(made) << made.error().display();
  } else {
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().display(), GetParam().error);
  }
}

constexpr const char* rule =
    "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// The empty label is accepted. main is refused only because start already made that window.
// Non-ASCII letters count as alphanumeric, and the length limit is in bytes: 256 passes, 257
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowLabels,
    ::testing::Values(LabelCase{"map_1a2b3c4d", ""}, LabelCase{"a-b/c:d_e", ""}, LabelCase{"zenth_", ""},
                      LabelCase{"Übersicht2", ""}, LabelCase{"with blank", rule}, LabelCase{"dot.ted", rule},
                      LabelCase{"", ""}, LabelCase{"main", "a window with label `main` already exists"},
                      // a letter and a combining vowel sign (Alphabetic, general category Mc)
                      LabelCase{"हि", ""}, LabelCase{std::string(256, 'a'), ""},
                      LabelCase{std::string(257, 'a'),
                                "runtime error: Window labels must be at most 256 bytes long; this one has 257."}));

// Building another window puts it in front. set_focus brings main back even when another
// application covers everything, but a minimised main stays minimised and nothing comes to the
// front, though set_focus still reports success.
TEST_F(AppLifecycle, TheFocusRequestLeavesAMinimisedOrHiddenWindowAsItIs) {
  HeadlessApp h;
  h.start();
  ASSERT_TRUE(WindowBuilder(h.handle(), "other", WebviewUrl{}).build());
  EXPECT_EQ(h.backend->front_window(), "other");

  auto main = h.handle().get_window("main");
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->set_focus());
  EXPECT_EQ(h.backend->front_window(), "main");

  h.backend->cover_all();
  EXPECT_EQ(h.backend->front_window(), "");
  EXPECT_TRUE(main->set_focus());
  EXPECT_EQ(h.backend->front_window(), "main");

  h.backend->minimize("main");
  EXPECT_TRUE(main->set_focus());
  EXPECT_TRUE(h.backend->window("main")->minimized);
  EXPECT_EQ(h.backend->front_window(), "");  // `other` is still behind the other application
}

}  // namespace
}  // namespace fw::testing
