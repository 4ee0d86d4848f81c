/*
 * Checks the window-state plugin from two sides. The first is the state-file functions (serialize,
 * parse, observe, apply, read and write) on their own. The second is the plugin running inside a
 * test harness whose config folder lies in a temporary tree. Fixture tests go through start(),
 * which builds the plugin with every state flag and that folder; the file is read when the harness
 * starts and written when it exits or a window closes. LogCapture counts warnings to show each bad
 * file is reported exactly once, and geometry_of reads where the backend finally placed a window.
 */
#include "fw/plugins/window_state.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "fw/log.hpp"
#include "fw/window.hpp"
#include "plugin_harness.hpp"
#include "temp_home.hpp"
#include "window_state/state_file.hpp"

namespace {

namespace ws = fw::plugins::window_state;
using fw::Json;

TEST(StateFile, FormatAndMemberOrder) {
  ws::StateMap records;
  // WindowRecord takes width, height, x, y, prev_x, prev_y, then the maximized, visible, decorated
  // and fullscreen flags, as the expected text below shows.
  records["main"] = ws::WindowRecord{1280, 800, 10, -20, 10, -20, false, true, true, false};
  records["zenth_ab"] = ws::WindowRecord{900, 600, 5, 6, 1, 2, true, false, false, true};
  // Records come out in the order shown, with two-space indentation, the ten members in a fixed
  // order and a trailing newline.
  EXPECT_EQ(ws::serialize(records),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 1280,\n"
            "    \"height\": 800,\n"
            "    \"x\": 10,\n"
            "    \"y\": -20,\n"
            "    \"prev_x\": 10,\n"
            "    \"prev_y\": -20,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  },\n"
            "  \"zenth_ab\": {\n"
            "    \"width\": 900,\n"
            "    \"height\": 600,\n"
            "    \"x\": 5,\n"
            "    \"y\": 6,\n"
            "    \"prev_x\": 1,\n"
            "    \"prev_y\": 2,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": false,\n"
            "    \"fullscreen\": true\n"
            "  }\n"
            "}\n");
  // Parsing the serialised text must give back equal records and skip nothing, so the two
  // functions stay inverse.
  auto back = ws::parse(ws::serialize(records));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->records, records);
  EXPECT_TRUE(back->skipped.empty());
}

// One complete, valid record with every member present; the tests below wrap it or cut it to build
// good and bad files.
const char* const good_record =
    R"({"width":1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})";

// Text that is not a JSON object, or not complete JSON, makes parse return nothing rather than an
// empty map; the last check shows the same record, closed properly, is accepted.
TEST(StateFile, BrokenTextsAreRefused) {
  const std::string record = good_record;
  const std::string broken[] = {
      "",
      "{",
      std::string(R"({"main":)") + record.substr(0, record.size() / 2),  // cut off mid-write
      "[]",
      "null",
  };
  for (const auto& text : broken) EXPECT_FALSE(ws::parse(text)) << text;
  EXPECT_TRUE(ws::parse(std::string(R"({"main":)") + record + "}"));
}

// One record that cannot be read costs that record only.
TEST(StateFile, ABrokenRecordIsSkippedAndTheOthersKept) {
  const std::string good = good_record;
  // A bare number, missing members, a negative width, an x beyond the 32-bit signed range
  // (3000000000 > 2147483647), text where a flag belongs and a fractional width each spoil only
  // their own record.
  const std::string broken_records[] = {
      "3",
      R"({"width": 1})",
      R"({"width":-1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})",
      R"({"width":1,"height":2,"x":3000000000,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})",
      R"({"width":1,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":"no","visible":true,"decorated":true,"fullscreen":false})",
      R"({"width":1.5,"height":2,"x":3,"y":4,"prev_x":5,"prev_y":6,"maximized":false,"visible":true,"decorated":true,"fullscreen":false})",
  };
  for (const auto& bad : broken_records) {
    // The bad record sits between two good ones, so the test shows parsing carries on past it
    // rather than stopping there.
    auto read = ws::parse(R"({"a":)" + good + R"(,"broken":)" + bad + R"(,"z":)" + good + "}");
    ASSERT_TRUE(read) << bad;
    EXPECT_EQ(read->records.size(), 2u) << bad;
    EXPECT_TRUE(read->records.contains("a") && read->records.contains("z")) << bad;
    ASSERT_EQ(read->skipped.size(), 1u) << bad;
    // The skipped message must name the label in backticks.
    EXPECT_NE(read->skipped[0].find("`broken`"), std::string::npos) << read->skipped[0];
  }
}

TEST(StateFile, AMinimisedWindowKeepsItsEarlierRecord) {
  const ws::WindowRecord old{800, 600, 100, 100, 100, 100, false, true, true, false};
  // This geometry has its last flag set; observe returns the old record unchanged instead of
  // taking this position and size.
  fw::WindowGeometry minimised{-32000, -32000, 160, 28, false, true, true, false, true};
  EXPECT_EQ(ws::observe(old, minimised, ws::ALL), old);
}

TEST(StateFile, AMaximisedWindowReturnsToItsPreviousPosition) {
  fw::WindowGeometry normal{50, 60, 800, 600};
  // With no earlier record, observe builds one from the normal geometry; its 50,60 position is
  // what the maximised observation below keeps in prev_x and prev_y.
  auto record = ws::observe(std::nullopt, normal, ws::ALL);
  fw::WindowGeometry maximised{0, 0, 1920, 1200, true};
  // While maximised, x follows the window (0), but prev_x and prev_y keep the last normal
  // position.
  record = ws::observe(record, maximised, ws::ALL);
  EXPECT_EQ(record.x, 0);
  EXPECT_EQ(record.prev_x, 50);
  EXPECT_EQ(record.prev_y, 60);
  // Applying every flag to a default geometry places the window at prev_x (50), not at the
  // maximised x of 0, and marks it maximised.
  auto restored = ws::apply(record, fw::WindowGeometry{}, ws::ALL);
  EXPECT_EQ(restored.x, 50);
  EXPECT_TRUE(restored.maximized);
  // Flags limit what is applied.
  auto size_only = ws::apply(record, fw::WindowGeometry{7, 8, 1, 1}, ws::SIZE);
  EXPECT_EQ(size_only.x, 7);
  EXPECT_EQ(size_only.width, 1920u);
  EXPECT_FALSE(size_only.maximized);
}

// Captures log records while it lives.
struct LogCapture {
  // The sink takes every level from Trace up and copies each text into an owned string.
  LogCapture() {
    fw::log::set_sink([this](const fw::log::Record& r) { records.emplace_back(r.level, std::string(r.text)); },
                      fw::log::Level::Trace);
  }
  // The sink captures this object, so clearing it here keeps later log calls from writing into a
  // destroyed capture.
  ~LogCapture() { fw::log::clear_sink(); }
  [[nodiscard]] int count(fw::log::Level level) const {
    int n = 0;
    for (const auto& r : records) n += r.first == level;
    return n;
  }
  std::vector<std::pair<fw::log::Level, std::string>> records;
};

class WindowStateFixture : public ::testing::Test {
 protected:
  // Each call builds a fresh plugin with every state flag and the temporary config folder, plus a
  // new harness that owns it; tests that start twice get two independent runs over the same file.
  std::unique_ptr<plugintest::Harness> start() {
    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(ws::Builder().with_state_flags(ws::ALL).with_config_dir(folder()).build());
    return std::make_unique<plugintest::Harness>(std::move(plugins));
  }
  // The folder is not created here; the plugin makes it when it writes, as the round-trip test
  // checks.
  [[nodiscard]] std::string folder() const { return t.path("config/app.test.desktop"); }
  [[nodiscard]] std::string file() const { return folder() + "/.window-state.json"; }
  // The label must name a window the backend knows, since the result of window() is dereferenced
  // directly.
  static fw::WindowGeometry geometry_of(const plugintest::Harness& app, const std::string& label) {
    return app.backend().window(label)->geometry;
  }
  // Owns the temporary tree, which is removed when the fixture is destroyed.
  plugintest::TempDir t;
};

TEST_F(WindowStateFixture, RoundTripThroughExitAndStart) {
  // WindowGeometry takes x, y, width and height, then maximized, visible, decorated and
  // fullscreen; studio differs from moved by being undecorated.
  const fw::WindowGeometry moved{321, 123, 1111, 777, false, true, true, false};
  const fw::WindowGeometry studio{10, 20, 640, 480, false, true, false, false};
  {
    LogCapture log;
    auto app = start();
    EXPECT_EQ(log.count(fw::log::Level::Warn), 1);  // no file yet
    ASSERT_TRUE(app->handle().get_window("main")->set_geometry(moved));
    auto second = fw::WindowBuilder(app->handle(), "studio", fw::WebviewUrl{}).build();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->set_geometry(studio));
    app->backend().close_window("studio");  // remembered when it closes
    // Exit writes main's record; studio's was taken when it closed, so the file ends with two
    // records.
    app->exit();
  }
  ASSERT_TRUE(std::filesystem::exists(file()));  // folder created
  auto read = ws::read_state_file(file());
  ASSERT_TRUE(read);
  const auto& records = read->records;
  ASSERT_EQ(records.size(), 2u);
  // main's record copies moved: 1111 x 777 at 321,123. It was never maximised, so prev_x and
  // prev_y equal x and y.
  EXPECT_EQ(records.at("main"), (ws::WindowRecord{1111, 777, 321, 123, 321, 123, false, true, true, false}));
  EXPECT_EQ(records.at("studio").decorated, false);

  // A second run reads the same file: no warning, main comes back at moved, and a window built
  // again with the label studio takes its remembered geometry, undecorated included.
  LogCapture log;
  auto app = start();
  EXPECT_EQ(log.count(fw::log::Level::Warn), 0);
  EXPECT_EQ(geometry_of(*app, "main"), moved);
  auto again = fw::WindowBuilder(app->handle(), "studio", fw::WebviewUrl{}).build();
  ASSERT_TRUE(again);
  EXPECT_EQ(geometry_of(*app, "studio"), studio);
}

// Each text that cannot give main a record warns once and leaves main at the harness's configured
// 1000 x 700; exit then replaces it with a file that reads. That includes a whole object whose
// only record is broken.
TEST_F(WindowStateFixture, ABrokenFileIsIgnoredOnceAndReplacedAtExit) {
  const std::string record = good_record;
  const std::string broken[] = {"", "{\"main\": {\"width\": 12", "not json at all", "[1,2]",
                                R"({"main": {"width": 1}})"};
  for (const auto& text : broken) {
    // Rewritten on each pass, since the previous pass's exit left a good file here.
    t.write("config/app.test.desktop/.window-state.json", text);
    LogCapture log;
    auto app = start();
    EXPECT_EQ(log.count(fw::log::Level::Warn), 1) << text;
    // The configured geometry of the harness's main window.
    EXPECT_EQ(geometry_of(*app, "main").width, 1000u) << text;
    EXPECT_EQ(geometry_of(*app, "main").height, 700u) << text;
    app->exit();
    EXPECT_TRUE(ws::read_state_file(file())) << text;
  }
}

// The harness's main window is placed at 40,40 on one 1920 x 1080 monitor; a record of 1111 x 777.
TEST_F(WindowStateFixture, ARememberedStateNeverHidesAWindowNorPutsItOutOfReach) {
  // what names the case; x and y go into the record as both position and previous position; want_x
  // and want_y are where main must end up.
  const struct {
    const char* what;
    std::int32_t x, y;
    bool visible;
    std::int32_t want_x, want_y;
  } cases[] = {
      {"hidden", 300, 200, false, 300, 200},
      {"partly off, title bar reachable", 1800, 1000, true, 1800, 1000},
      {"20 px left on the right", 1900, 200, true, 40, 40},
      {"11 px left on the left", -1100, 200, true, 40, 40},
      {"title bar above the top", 300, -10, true, 40, 40},
      {"title bar below the bottom", 300, 1060, true, 40, 40},
      {"hidden and far off", -32000, 32000, false, 40, 40},
  };
  // With width 1111 on 0..1920, x 1900 leaves 20 px inside and x -1100 leaves 11 px (-1100 +
  // 1111). x 1800, y 1000 leaves 120 x 80 px and is kept. Positions that fail fall back to the
  // configured 40,40, and every hidden case comes back visible.
  for (const auto& c : cases) {
    // The file is rewritten before each start so each case reads only its own record.
    ASSERT_TRUE(ws::write_state_file(file(), {{"main", ws::WindowRecord{1111, 777, c.x, c.y, c.x, c.y, false,
                                                                        c.visible, true, false}}}));
    auto app = start();
    const auto g = geometry_of(*app, "main");
    EXPECT_TRUE(g.visible) << c.what;
    // Both the geometry's visible flag and the backend window's hidden state are checked, so a
    // window marked visible but left hidden would fail.
    EXPECT_FALSE(app->backend().window("main")->hidden) << c.what;
    EXPECT_EQ(g.width, 1111u) << c.what;
    EXPECT_EQ(g.x, c.want_x) << c.what;
    EXPECT_EQ(g.y, c.want_y) << c.what;
  }
}

// The saved x of 2500 lies in the second work area (1920 to 4480), so restoring puts the window
// back there. Once only the first area remains, the same record's position is refused and the
// window stays at 10.
TEST_F(WindowStateFixture, APositionOnAMonitorThatIsGoneIsNotTaken) {
  auto app = start();
  ASSERT_TRUE(app->handle().get_window("main")->set_geometry(fw::WindowGeometry{2500, 300, 900, 600}));
  app->backend().set_work_areas({{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}});
  ASSERT_TRUE(app->call("plugin:window-state|save_window_state")->ok);
  ASSERT_TRUE(app->handle().get_window("main")->set_geometry(fw::WindowGeometry{10, 10, 900, 600}));
  ASSERT_TRUE(app->call("plugin:window-state|restore_state")->ok);
  EXPECT_EQ(geometry_of(*app, "main").x, 2500);  // the second monitor shows it

  app->backend().set_work_areas({{0, 0, 1920, 1080}});
  ASSERT_TRUE(app->handle().get_window("main")->set_geometry(fw::WindowGeometry{10, 10, 900, 600}));
  ASSERT_TRUE(app->call("plugin:window-state|restore_state")->ok);
  EXPECT_EQ(geometry_of(*app, "main").x, 10);
}

// Whatever stands where the file should be, start-up goes on at once with the configured geometry,
// says so once, and the next exit leaves a good file there.
TEST_F(WindowStateFixture, SomethingOtherThanARegularFileIsABrokenFile) {
  // One byte past the limit plus two braces makes the file max_state_file_bytes + 2 bytes long:
  // valid JSON, but over the limit.
  const std::string oversized = "{" + std::string(ws::max_state_file_bytes, ' ') + "}";
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
      {"a symlink to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file()); }},
      {"a symlink to nothing", [&] { std::filesystem::create_symlink(folder() + "/gone", file()); }},
      {"a file over the size limit", [&] { t.write("config/app.test.desktop/.window-state.json", oversized); }},
  };
  for (const auto& c : cases) {
    // The folder is removed and made again so each case starts with only its own obstacle at the
    // file's path.
    std::filesystem::remove_all(folder());
    t.mkdir("config/app.test.desktop");
    c.make();
    LogCapture log;
    auto app = start();
    EXPECT_EQ(log.count(fw::log::Level::Warn), 1) << c.name;
    EXPECT_EQ(geometry_of(*app, "main").width, 1000u) << c.name;
    app->exit();
    // symlink_status does not follow links, so a symlink left in place would fail here: exit must
    // put a regular file at the path itself.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file()))) << c.name;
    auto read = ws::read_state_file(file());
    EXPECT_TRUE(read && read->records.contains("main")) << c.name;
  }
}

// Dotfile managers keep the real file elsewhere and link it in: the link stays a link.
TEST_F(WindowStateFixture, ASymlinkToARegularFileIsReadAndKept) {
  const std::string real = t.path("dotfiles/window-state.json");
  t.write("dotfiles/window-state.json", std::string(R"({"main":)") + good_record + "}");
  t.mkdir("config/app.test.desktop");
  // file() becomes a link to the real file in another folder of the tree.
  std::filesystem::create_symlink(real, file());
  {
    LogCapture log;
    auto app = start();
    EXPECT_EQ(log.count(fw::log::Level::Warn), 0);
    // Reading goes through the link: main gets good_record's width of 1, with no warning.
    EXPECT_EQ(geometry_of(*app, "main").width, 1u);
    ASSERT_TRUE(app->handle().get_window("main")->set_geometry(fw::WindowGeometry{5, 6, 700, 500}));
    app->exit();
  }
  // Saving writes through the link into the real file instead of replacing the link.
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  auto read = ws::read_state_file(real);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->records.at("main").width, 700u);
}

// The studio record's width is text, so only that record is skipped, with one warning, while main
// still gets good_record's 1 x 2.
TEST_F(WindowStateFixture, AFileWithOneBrokenRecordRestoresTheOthers) {
  t.write("config/app.test.desktop/.window-state.json",
          std::string(R"({"main":)") + good_record + R"(,"studio":{"width":"wide"}})");
  LogCapture log;
  auto app = start();
  EXPECT_EQ(log.count(fw::log::Level::Warn), 1);
  EXPECT_EQ(geometry_of(*app, "main").width, 1u);
  EXPECT_EQ(geometry_of(*app, "main").height, 2u);
}

TEST_F(WindowStateFixture, CommandsFilenameRestoreAndSave) {
  auto app = start();
  // The command answers with the bare file name, not the full path.
  EXPECT_EQ(app->call("plugin:window-state|filename")->value, Json(".window-state.json"));

  const fw::WindowGeometry moved{5, 6, 700, 500};
  ASSERT_TRUE(app->handle().get_window("main")->set_geometry(moved));
  // flags of 63 is accepted here, while 64 is refused below.
  auto saved = app->call("plugin:window-state|save_window_state", Json{{"flags", 63}});
  ASSERT_TRUE(saved && saved->ok) << saved->value.dump();
  EXPECT_EQ(ws::read_state_file(file())->records.at("main").width, 700u);

  ASSERT_TRUE(app->handle().get_window("main")->set_geometry(fw::WindowGeometry{1, 1, 300, 300}));
  // A null label is accepted, and main comes back to the saved moved geometry.
  auto restored = app->call("plugin:window-state|restore_state", Json{{"label", nullptr}, {"flags", 63}});
  ASSERT_TRUE(restored && restored->ok) << restored->value.dump();
  EXPECT_EQ(geometry_of(*app, "main"), moved);

  // An unknown label makes the call fail rather than succeed with nothing restored.
  auto missing = app->call("plugin:window-state|restore_state", Json{{"label", "nope"}, {"flags", 63}});
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  auto bad_flags = app->call("plugin:window-state|save_window_state", Json{{"flags", 64}});
  ASSERT_TRUE(bad_flags);
  EXPECT_FALSE(bad_flags->ok);
}

// With no config folder given to the builder, the file goes to
// $XDG_CONFIG_HOME/<identifier>/.window-state.json.
TEST(WindowStateFolder, DefaultsToTheXdgConfigFolderAndTheIdentifier) {
  plugintest::TempDir t;
  // The variable is saved and put back afterwards, or unset if it was unset, so other tests in the
  // process see it unchanged.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", t.path("xdg").c_str(), 1);
  {
    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(ws::Builder().build());
    plugintest::HarnessOptions options;
    options.app_identifier = "app.quillmark.desktop";
    plugintest::Harness app(std::move(plugins), options);
    app.exit();
  }
  // The harness has been destroyed by this point, after its exit wrote the file, so the
  // environment is restored only once the plugin is done with it.
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  auto records = ws::read_state_file(t.path("xdg/app.quillmark.desktop/.window-state.json"));
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->records.contains("main"));
}

// When the path resolver maps APPCONFIG, the file goes straight into that folder, with no
// identifier folder under it.
TEST(WindowStateFolder, IsTheApplicationsConfigFolder) {
  plugintest::TempDir t;
  {
    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(ws::Builder().build());
    plugintest::HarnessOptions options;
    options.paths = fw::PathResolver({{"APPCONFIG", t.path("config")}});
    plugintest::Harness app(std::move(plugins), options);
    app.exit();
  }
  auto records = ws::read_state_file(t.path("config/.window-state.json"));
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->records.contains("main"));
}

}  // namespace
