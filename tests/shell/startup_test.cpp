/*
 * Tests the shell's start-up: what the builder registers, the order of plugin page scripts,
 * building the context on a separate named thread, and how start ends when the context fails, the
 * tray fails or the builder cannot build. Full runs go through run_shell, which scripts user
 * actions on the headless backend, captures stderr and returns start's exit code. Single checks
 * use RunningShell instead. Each run first isolates the configuration folder, so the window-state
 * file read after a quit belongs to that run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <stdexcept>

#include "dispatch.hpp"
#include "fw/plugins/dialog.hpp"
#include "fw/plugins/shell.hpp"
#include "run.hpp"
#include "shell_fixture.hpp"
#include "tray.hpp"

namespace brenvo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(Startup, RegistersPluginsThenDispatcherThenSetupStep) {
  auto backend = std::make_shared<fw::headless::Backend>();
  fw::Builder builder(backend);
  prepare_builder(builder);
  std::vector<std::string_view> names;
  for (const auto& plugin : builder.plugins()) names.push_back(plugin->name());
  // The order here matches the page-script test below, where shell's script comes just before
  // dialog's.
  EXPECT_THAT(names, ElementsAre("shell", "dialog", "fs", "window-state"));
  EXPECT_EQ(builder.invoke_handler(), &dispatch_command);
  EXPECT_EQ(builder.setup_handler(), &setup_tray);
}

TEST(Startup, PluginPageScriptsFollowRegistrationOrder) {
  testing::RunningShell shell;
  const auto& scripts = shell.backend().page_scripts().scripts;
  const auto link_click = fw::plugins::shell::init()->page_script();
  const auto alert_confirm = fw::plugins::dialog::init()->page_script();
  ASSERT_TRUE(link_click && alert_confirm);
  // Only the last two scripts are checked, so others may come before them.
  ASSERT_GE(scripts.size(), 2u);
  EXPECT_EQ(scripts[scripts.size() - 2], *link_click);
  EXPECT_EQ(scripts.back(), *alert_confirm);
}

// What the context thread saw, recorded by a context builder that captures nothing.
struct ContextThreadView {
  // Linux thread names hold at most 15 characters plus the terminator, hence 16 bytes.
  char name[16] = {};
  std::size_t stack_bytes = 0;
  bool assets_empty = false;
};
// Kept at namespace scope because the builder is passed as a plain function pointer and cannot
// capture a place to write to.
ContextThreadView seen;

fw::AppContext observing_context(std::unique_ptr<fw::AssetTable> assets) {
  pthread_getname_np(pthread_self(), seen.name, sizeof seen.name);
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &seen.stack_bytes);
  pthread_attr_destroy(&attr);
  std::size_t visited = 0;
  assets->for_each([&](std::string_view, std::span<const std::uint8_t>) { ++visited; });
  seen.assets_empty = visited == 0 && !assets->get("/") && !assets->get("") && !assets->get("index.html") &&
                      assets->csp_hashes("/").empty() && assets->csp_hashes("index.html").empty();
  // Hands on to the real builder so the returned context is usable and its assets can be checked.
  return run_context_builder(std::move(assets));
}

TEST(Startup, ContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  auto context = build_context_on_thread(&observing_context, std::make_unique<fw::AssetTable>(fw::AssetTable::empty()));
  ASSERT_TRUE(context.has_value());
  EXPECT_STREQ(seen.name, context_thread_name);
  // 8'388'608 bytes is 8 × 1024 × 1024, the 8 MiB named in the thread-start error text.
  EXPECT_EQ(seen.stack_bytes, 8'388'608u);
  EXPECT_TRUE(seen.assets_empty);
  ASSERT_NE(context->assets, nullptr);
}

TEST(Startup, ThreadThatCannotStartIsReported) {
  // A stack of 2^62 bytes cannot be allocated, so the thread fails to start and an error comes
  // back in place of a context.
  auto context = build_context_on_thread(&run_context_builder, std::make_unique<fw::AssetTable>(fw::AssetTable::empty()),
                                         std::size_t{1} << 62);
  ASSERT_FALSE(context.has_value());
  EXPECT_THAT(context.error().display(), StartsWith("unable to create thread with 8MiB stack: "));
}

fw::AppContext failing_context(std::unique_ptr<fw::AssetTable>) { throw std::bad_alloc(); }

// Exit code 101, only the failure text on stderr, and neither a window nor a tray on the backend:
// the failure is reported before any window or the setup hook.
TEST(Startup, FailedContextBuildEndsWith101BeforeAnyWindowOrTray) {
  testing::isolated_config_dir();
  auto backend = std::make_shared<fw::headless::Backend>();
  fw::Builder builder(backend);
  prepare_builder(builder);
  ::testing::internal::CaptureStderr();
  const int code = start(std::move(builder), &failing_context);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(err, std::string(context_build_failed_text) + "\n");
  EXPECT_EQ(backend->windows_created(), 0u);
  EXPECT_TRUE(backend->trays().empty());
}

TEST(Startup, FailedContextBuildEndsTheProcessWith101) {
  // EXPECT_EXIT runs the block in a child process, so the real std::exit path and its stderr
  // message are checked without ending the test binary.
  EXPECT_EXIT(
      {
        auto backend = std::make_shared<fw::headless::Backend>();
        fw::Builder builder(backend);
        prepare_builder(builder);
        std::exit(start(std::move(builder), &failing_context));
      },
      ::testing::ExitedWithCode(101), "building the generated application context failed");
}

// Runs the shell to its end with `actions` played as the user, one whenever the loop is idle.
struct Ended {
  int code;
  std::string err;
};
// Actions are queued on the backend before start runs, and start returns only once they have
// closed the last window or quit.
Ended run_shell(const std::shared_ptr<fw::headless::Backend>& backend, std::vector<std::function<void()>> actions) {
  testing::isolated_config_dir();
  for (auto& action : actions) backend->script(std::move(action));
  fw::Builder builder(backend);
  prepare_builder(builder);
  ::testing::internal::CaptureStderr();
  const int code = start(std::move(builder), &run_context_builder);
  return {code, ::testing::internal::GetCapturedStderr()};
}

TEST(Startup, StartsWithTheMainWindowAndOneTray) {
  auto backend = std::make_shared<fw::headless::Backend>();
  std::vector<std::string> windows;
  std::size_t trays = 0;
  auto ended = run_shell(backend, {[&] {
                           windows = backend->open_windows();
                           trays = backend->trays().size();
                           // Closing the only window ends the loop, so start returns 0.
                           backend->close_window("main");
                         }});
  EXPECT_EQ(ended.code, 0);
  EXPECT_THAT(windows, ElementsAre("main"));
  EXPECT_EQ(trays, 1u);
}

TEST(Startup, ClosingMainWhileAnotherWindowIsOpenKeepsRunning) {
  auto backend = std::make_shared<fw::headless::Backend>();
  bool running_after_main_closed = false;
  // The studio window opened first keeps the program alive once main is closed; the third action
  // checks that, then closes the last window so the run ends.
  auto ended = run_shell(backend, {[&] { backend->click_menu_item("zenth_studio"); },
                                   [&] { backend->close_window("main"); },
                                   [&] {
                                     running_after_main_closed = !backend->ended() &&
                                                                 backend->open_windows() == std::vector<std::string>{"zenth_studio"};
                                     backend->close_window("zenth_studio");
                                   }});
  EXPECT_TRUE(running_after_main_closed);
  EXPECT_EQ(ended.code, 0);
}

TEST(Startup, QuitWithSeveralWindowsEndsWith0AndSavesEveryWindow) {
  auto backend = std::make_shared<fw::headless::Backend>();
  auto ended = run_shell(backend, {[&] { backend->click_menu_item("zenth_studio"); },
                                   [&] {
                                     // Adds the three session windows for s1 to main and the
                                     // studio, five windows in all for the quit to save.
                                     backend->call("main", R"({"cmd":"open_multi_display","id":"1","args":{"sessionId":"s1"}})");
                                   },
                                   [&] { backend->click_menu_item("quit"); }});
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(ended.err, "");
  std::ifstream file(testing::window_state_file());
  ASSERT_TRUE(file.good());
  std::vector<std::string> labels;
  const fw::Json state = fw::Json::parse(file);
  for (const auto& [label, record] : state.items()) labels.push_back(label);
  // Every window open at the quit appears in the saved state, listed in the order the JSON object
  // yields its keys.
  EXPECT_THAT(labels, ElementsAre("charts_s1", "laps_s1", "main", "map_s1", "zenth_studio"));
}

TEST(Startup, FailingTrayAbortsStartUpWithTheSetupTexts) {
  auto backend = std::make_shared<fw::headless::Backend>();
  // The first tray creation fails, so the setup hook errors and start prints the nested error
  // texts and returns 101.
  backend->fail_next_tray(fw::Error{fw::ErrorKind::Runtime, "no tray host"});
  auto ended = run_shell(backend, {});
  EXPECT_EQ(ended.code, 101);
  EXPECT_EQ(ended.err, "Failed to setup app: error encountered during setup hook: runtime error: no tray host\n");
  EXPECT_TRUE(backend->trays().empty());
}

TEST(Startup, ApplicationThatCannotBeBuiltEndsWith101) {
  // A builder whose backend has been taken cannot build an application.
  auto backend = std::make_shared<fw::headless::Backend>();
  fw::Builder builder(backend);
  prepare_builder(builder);
  fw::Builder emptied = std::move(builder);
  ::testing::internal::CaptureStderr();
  const int code = start(std::move(builder), &run_context_builder);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), StartsWith("error while running Brenvo Desktop: "));
  EXPECT_EQ(code, 101);
}

}  // namespace
}  // namespace brenvo
