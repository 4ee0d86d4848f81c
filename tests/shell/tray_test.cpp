/*
 * Tests the tray that the shell's setup hook creates, the single start-up log record, and how
 * handle_tray_menu_event reacts to each menu id. TrayLog runs a whole start with a log sink at a
 * chosen level. It keeps only records of the shell's log target, each tagged with the tray count
 * when it arrived. TearDown removes the sink. TrayMenu keeps a RunningShell and feeds menu events
 * straight to the handler, draining the backend so any work the event posted is done before the
 * checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fw/log.hpp"
#include "run.hpp"
#include "shell_constants.hpp"
#include "shell_fixture.hpp"
#include "tray.hpp"

namespace brenvo {
namespace {

using ::testing::ElementsAre;

TEST(Tray, OneTrayWithImageTooltipAndTheThreeItemsInOrder) {
  testing::RunningShell shell;
  const auto trays = shell.backend().trays();
  ASSERT_EQ(trays.size(), 1u);
  const fw::TrayConfig& tray = trays[0]->config;
  ASSERT_TRUE(tray.icon.has_value());
  EXPECT_EQ(tray.icon->width, 512u);
  EXPECT_EQ(tray.icon->height, 512u);
  // 512 × 512 pixels at 4 bytes each is 1,048,576 bytes.
  EXPECT_EQ(tray.icon->pixels.size(), 512u * 512u * 4u);
  EXPECT_FALSE(tray.icon->png.empty());  // written out as it is, never encoded at start-up
  EXPECT_EQ(tray.tooltip, "Brenvo Racing Analytics");
  EXPECT_EQ(tray.title, std::nullopt);
  EXPECT_TRUE(tray.menu_on_left_click);
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& item : tray.menu) {
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.accelerator, std::nullopt);
    items.emplace_back(item.id, item.text);
  }
  EXPECT_THAT(items, ElementsAre(std::pair{"dashboard", "Open Dashboard"}, std::pair{"zenth_studio", "Open Zenth Studio"},
                                 std::pair{"quit", "Quit Brenvo"}));
}

// Log records seen by a test's sink, with the number of trays when each arrived.
struct SeenRecord {
  fw::log::Level level;
  std::string target;
  std::string text;
  // Read from the backend inside the sink, which shows whether the record came before or after the
  // tray existed.
  std::size_t trays;
};

class TrayLog : public ::testing::Test {
 protected:
  void TearDown() override { fw::log::clear_sink(); }
  std::vector<SeenRecord> records_at(fw::log::Level max_level, bool fail_tray) {
    std::vector<SeenRecord> seen;
    auto backend = std::make_shared<fw::headless::Backend>();
    // A failed tray makes the setup hook fail, which shows whether the start-up record depends on
    // the tray being made.
    if (fail_tray) backend->fail_next_tray(fw::Error{fw::ErrorKind::Runtime, "no tray host"});
    fw::log::set_sink(
        [&](const fw::log::Record& r) {
          seen.push_back({r.level, std::string(r.target), std::string(r.text), backend->trays().size()});
        },
        max_level);
    testing::isolated_config_dir();
    // The scripted close of main ends the loop, so start returns and the records are complete.
    backend->script([&] { backend->close_window("main"); });
    fw::Builder builder(backend);
    prepare_builder(builder);
    ::testing::internal::CaptureStderr();
    (void)start(std::move(builder), &run_context_builder);
    (void)::testing::internal::GetCapturedStderr();
    // Drops records of other targets so counts depend only on the shell's own log.
    std::erase_if(seen, [](const SeenRecord& r) { return r.target != log_target; });
    return seen;
  }
};

TEST_F(TrayLog, StartedRecordOnceAfterTheTrayWithASinkAtInfo) {
  const auto seen = records_at(fw::log::Level::Info, false);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level, fw::log::Level::Info);
  EXPECT_EQ(seen[0].target, "brenvo_desktop_lib");
  EXPECT_EQ(seen[0].text, "Brenvo Desktop started");
  // One tray already existed when the record arrived, so logging follows tray creation.
  EXPECT_EQ(seen[0].trays, 1u);
}

TEST_F(TrayLog, NoRecordBelowInfoOrWhenTheTrayFails) {
  EXPECT_TRUE(records_at(fw::log::Level::Warn, false).empty());
  // With the sink capped at Warn an Info record is not delivered; at Trace every level is, so an
  // empty result there means a failed tray stops the record being logged at all.
  EXPECT_TRUE(records_at(fw::log::Level::Trace, true).empty());
}

class TrayMenu : public ::testing::Test {
 protected:
  testing::RunningShell shell;
  // Members are initialised in declaration order, so shell is already running when this reference
  // is taken.
  fw::headless::Backend& backend = shell.backend();
  void click(const std::string& id) {
    auto app = shell.handle();
    handle_tray_menu_event(app, fw::MenuEvent{id});
    backend.drain();
  }
};

TEST_F(TrayMenu, UnknownIdsChangeNothing) {
  // Ids that differ from the real ones only by case or a trailing space, the empty id and an
  // unrelated command name must match nothing.
  for (const char* id : {"Dashboard", "QUIT", "zenth_Studio", "quit ", "", "open_window"}) {
    // Covering every window first means a focus request would show up as a front window, so an
    // empty front_window shows none was made.
    backend.cover_all();
    click(id);
    EXPECT_FALSE(backend.ended()) << id;
    // Only main exists, created at start-up.
    EXPECT_EQ(backend.windows_created(), 1u) << id;
    EXPECT_EQ(backend.front_window(), "") << id;
  }
}

TEST_F(TrayMenu, StudioItemOpensOneStudioWindowAndReopensItAfterClose) {
  backend.click_menu_item("zenth_studio");
  const auto* studio = backend.window("zenth_studio");
  ASSERT_NE(studio, nullptr);
  EXPECT_EQ(studio->config.page_url, std::string(base_url) + "/zenth");
  EXPECT_EQ(studio->config.title, "Brenvo Zenth Studio");
  EXPECT_EQ(studio->config.width, 1400.0);
  EXPECT_EQ(studio->config.height, 900.0);
  EXPECT_TRUE(studio->config.center);
  EXPECT_TRUE(studio->config.resizable);

  // windows_created counts every window ever made: main and the first studio window make 2, so the
  // second click adds none.
  backend.cover_all();
  backend.click_menu_item("zenth_studio");
  EXPECT_EQ(backend.windows_created(), 2u);
  EXPECT_EQ(backend.front_window(), "");  // not brought forward either

  backend.close_window("zenth_studio");
  backend.click_menu_item("zenth_studio");
  // After the close, a click creates a third window under the same label.
  EXPECT_EQ(backend.windows_created(), 3u);
  EXPECT_NE(backend.window("zenth_studio"), nullptr);
}

// before puts main into a state, and front_after names the window expected in front after the
// dashboard click.
struct DashboardCase {
  const char* name;
  void (*before)(fw::headless::Backend&);
  const char* front_after;
};
// Makes gtest print the case name in place of the struct's bytes.
void PrintTo(const DashboardCase& c, std::ostream* os) { *os << c.name; }

class Dashboard : public TrayMenu, public ::testing::WithParamInterface<DashboardCase> {};

// main comes forward only when merely covered or behind the studio; when minimised, hidden or
// closed it stays so, and the studio stays in front.
TEST_P(Dashboard, FocusesMainOnlyWhereAFocusRequestCan) {
  backend.click_menu_item("zenth_studio");  // keeps the program alive when main is closed
  GetParam().before(backend);
  // Taken before the click to show that it leaves main's minimised and hidden flags as they were.
  const bool minimized = backend.window("main") && backend.window("main")->minimized;
  const bool hidden = backend.window("main") && backend.window("main")->hidden;
  backend.click_menu_item("dashboard");
  EXPECT_EQ(backend.front_window(), GetParam().front_after);
  EXPECT_FALSE(backend.ended());
  if (const auto* main = backend.window("main")) {
    EXPECT_EQ(main->minimized, minimized);
    EXPECT_EQ(main->hidden, hidden);
  }
}

// The last lambda names each instance after its case, so a failure reads as
// States/Dashboard.FocusesMainOnlyWhereAFocusRequestCan/covered.
INSTANTIATE_TEST_SUITE_P(
    States, Dashboard,
    ::testing::Values(DashboardCase{"covered", [](fw::headless::Backend& b) { b.cover_all(); }, "main"},
                      DashboardCase{"behind_studio", [](fw::headless::Backend&) {}, "main"},
                      DashboardCase{"minimised", [](fw::headless::Backend& b) { b.minimize("main"); }, "zenth_studio"},
                      DashboardCase{"hidden", [](fw::headless::Backend& b) { b.hide("main"); }, "zenth_studio"},
                      DashboardCase{"closed", [](fw::headless::Backend& b) { b.close_window("main"); }, "zenth_studio"}),
    [](const auto& p) { return std::string(p.param.name); });

// A failing focus request is dropped: the click neither ends the program nor reports an error.
TEST_F(TrayMenu, DashboardDropsAFailedFocusRequest) {
  backend.fail_focus_requests(fw::Error{fw::ErrorKind::Runtime, "gone"});
  backend.click_menu_item("dashboard");
  EXPECT_FALSE(backend.ended());
}

TEST_F(TrayMenu, QuitWithSeveralWindowsEndsWith0) {
  backend.click_menu_item("zenth_studio");
  shell.call("main", "open_multi_display", {{"sessionId", "abc"}});
  // main, the studio window and the three abc session windows make five.
  ASSERT_EQ(backend.open_windows().size(), 5u);
  backend.click_menu_item("quit");
  EXPECT_TRUE(backend.ended());
  EXPECT_EQ(backend.exit_code(), 0);
}

}  // namespace
}  // namespace brenvo
