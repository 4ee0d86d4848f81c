// The `window` and `webview` modules on the headless backend: what each command answers, what the
// actions do to the window, and windows created from page options.
#include <gtest/gtest.h>

#include "module_road.hpp"

namespace fw::testing {
namespace {

// The one monitor the headless backend reports by default, as the monitor commands answer it. Its
// work area is the whole 1920 x 1080 screen. Four cases below reuse it, alone or inside a list.
const std::string monitor =
    R"({"name":"headless-1","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},)"
    R"("workArea":{"position":{"x":0,"y":0},"size":{"height":1080,"width":1920}}})";

// Each parameter holds a case name, the command, its arguments and the expected answer; case_name
// turns the name into the test's name.
class WindowCases : public ::testing::TestWithParam<ModuleCase> {};

// The main window of the test settings: "Main", 800 x 600, centred on the one 1920 x 1080 monitor.
TEST_P(WindowCases, Answer) {
  // A fresh road per case means no case sees a title, size or window left by another, so the cases
  // may run in any order.
  ModuleRoad road;
  const auto& c = GetParam();
  // The answer comes back as text starting with ok: or err:. answers() decides whether it matches,
  // and the failure message prints both texts.
  const auto answer = road.call(c.command, c.args);
  EXPECT_TRUE(answers(answer, c.answer)) << answer << "\nwanted: " << c.answer;
}

// A null label stands for the calling window. The title cases show that null, "main" and a missing
// label all reach the same window.
const Json own{{"label", nullptr}};

// Centring gives the positions: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. The monitor's
// right edge is exclusive, so x 1919 finds it and x 1920 finds none. Argument errors name the
// field and the command. set_always_on_top is not granted, so it is reported as an unknown
// command. The web view fills its window, at 0, 0 and 800 x 600.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowCases,
    ::testing::Values(
        ModuleCase{"title", "plugin:window|title", own, R"(ok: "Main")"},
        ModuleCase{"title_by_label", "plugin:window|title", {{"label", "main"}}, R"(ok: "Main")"},
        ModuleCase{"label_missing_names_the_own_window", "plugin:window|title", Json::object(), R"(ok: "Main")"},
        ModuleCase{"inner_size", "plugin:window|inner_size", own, R"(ok: {"height":600,"width":800})"},
        ModuleCase{"outer_size", "plugin:window|outer_size", own, R"(ok: {"height":600,"width":800})"},
        ModuleCase{"inner_position", "plugin:window|inner_position", own, R"(ok: {"x":560,"y":240})"},
        ModuleCase{"outer_position", "plugin:window|outer_position", own, R"(ok: {"x":560,"y":240})"},
        ModuleCase{"scale_factor", "plugin:window|scale_factor", own, "ok: 1.0"},
        ModuleCase{"focused", "plugin:window|is_focused", own, "ok: true"},
        ModuleCase{"not_maximized", "plugin:window|is_maximized", own, "ok: false"},
        ModuleCase{"not_minimized", "plugin:window|is_minimized", own, "ok: false"},
        ModuleCase{"visible", "plugin:window|is_visible", own, "ok: true"},
        ModuleCase{"resizable", "plugin:window|is_resizable", own, "ok: true"},
        ModuleCase{"enabled", "plugin:window|is_enabled", own, "ok: true"},
        ModuleCase{"not_on_top", "plugin:window|is_always_on_top", own, "ok: false"},
        ModuleCase{"theme", "plugin:window|theme", own, R"(ok: "light")"},
        ModuleCase{"no_activity_on_linux", "plugin:window|activity_name", own, "ok: null"},
        ModuleCase{"no_scene_on_linux", "plugin:window|scene_identifier", own, "ok: null"},
        ModuleCase{"all_windows", "plugin:window|get_all_windows", Json::object(), R"(ok: ["main"])"},
        ModuleCase{"primary_monitor", "plugin:window|primary_monitor", Json::object(), "ok: " + monitor},
        ModuleCase{"current_monitor", "plugin:window|current_monitor", own, "ok: " + monitor},
        ModuleCase{"available_monitors", "plugin:window|available_monitors", Json::object(),
                   "ok: [" + monitor + "]"},
        ModuleCase{"monitor_at_a_point", "plugin:window|monitor_from_point", {{"x", 1919}, {"y", 0}}, "ok: " + monitor},
        ModuleCase{"no_monitor_beside", "plugin:window|monitor_from_point", {{"x", 1920}, {"y", 0}}, "ok: null"},
        ModuleCase{"point_not_numbers", "plugin:window|monitor_from_point", {{"x", "1"}, {"y", 0}},
                   "err: invalid args `x` for command `monitor_from_point`: "},
        ModuleCase{"no_pointer", "plugin:window|cursor_position", Json::object(),
                   "err: the pointer is not on this display"},
        ModuleCase{"unknown_label", "plugin:window|title", {{"label", "nope"}}, "err: window `nope` not found"},
        ModuleCase{"label_not_text", "plugin:window|is_visible", {{"label", 4}},
                   "err: invalid args `label` for command `is_visible`: "},
        ModuleCase{"action_on_unknown_label", "plugin:window|maximize", {{"label", "nope"}},
                   "err: window `nope` not found"},
        ModuleCase{"title_not_text", "plugin:window|set_title", {{"label", nullptr}, {"value", 3}},
                   "err: invalid args `value` for command `set_title`: "},
        ModuleCase{"fullscreen_missing", "plugin:window|set_fullscreen", own,
                   "err: invalid args `value` for command `set_fullscreen`: "},
        ModuleCase{"size_missing", "plugin:window|set_size", own, "err: invalid args `value` for command `set_size`: "},
        ModuleCase{"size_of_no_unit", "plugin:window|set_size",
                   {{"label", nullptr}, {"value", {{"type", "Big"}, {"width", 1}, {"height", 1}}}},
                   R"(err: invalid args `value` for command `set_size`: expected {type: "Logical" or "Physical", width, height})"},
        ModuleCase{"size_zero", "plugin:window|set_size",
                   {{"label", nullptr}, {"value", {{"type", "Physical"}, {"width", 0}, {"height", 10}}}},
                   "err: invalid args `value` for command `set_size`: a window's width and height must be at "
                   "least one pixel"},
        ModuleCase{"size_beyond_range", "plugin:window|set_size",
                   {{"label", nullptr}, {"value", {{"type", "Logical"}, {"width", 1e300}, {"height", 10}}}},
                   "err: invalid args `value` for command `set_size`: the numbers must be finite and within the "
                   "desktop's range"},
        ModuleCase{"position_as_a_size", "plugin:window|set_position",
                   {{"label", nullptr}, {"value", {{"type", "Physical"}, {"width", 1}, {"height", 1}}}},
                   R"(err: invalid args `value` for command `set_position`: expected {type: "Logical" or "Physical", x, y})"},
        ModuleCase{"options_missing", "plugin:window|create", Json::object(),
                   "err: invalid args `options` for command `create`: "},
        ModuleCase{"options_without_label", "plugin:window|create", {{"options", {{"title", "x"}}}},
                   "err: invalid args `options` for command `create`: `label` must be a text"},
        ModuleCase{"label_rule", "plugin:window|create", {{"options", {{"label", "map 1"}}}},
                   "err: runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` "
                   "and `_`."},
        ModuleCase{"label_taken", "plugin:window|create", {{"options", {{"label", "main"}}}},
                   "err: a window with label `main` already exists"},
        ModuleCase{"option_of_the_wrong_type", "plugin:window|create",
                   {{"options", {{"label", "map_1"}, {"resizable", "no"}}}},
                   "err: invalid args `options` for command `create`: `resizable` must be a boolean"},
        ModuleCase{"size_option_below_one", "plugin:window|create",
                   {{"options", {{"label", "map_1"}, {"width", -5}}}},
                   "err: invalid args `options` for command `create`: `width` must be a number of at least 1"},
        ModuleCase{"script_url", "plugin:window|create",
                   {{"options", {{"label", "map_1"}, {"url", "javascript:alert(1)"}}}},
                   "err: invalid args `options` for command `create`: `url` must be an http or https address, or "
                   "relative"},
        ModuleCase{"file_url", "plugin:window|create", {{"options", {{"label", "map_1"}, {"url", "file:///etc/passwd"}}}},
                   "err: invalid args `options` for command `create`: `url` must be an http or https address, or "
                   "relative"},
        ModuleCase{"commands_not_granted_are_not_built", "plugin:window|set_always_on_top", own,
                   "err: Command plugin:window|set_always_on_top not found"},
        ModuleCase{"all_webviews", "plugin:webview|get_all_webviews", Json::object(),
                   R"(ok: [{"label":"main","windowLabel":"main"}])"},
        ModuleCase{"webview_position", "plugin:webview|webview_position", own, R"(ok: {"x":0,"y":0})"},
        ModuleCase{"webview_size", "plugin:webview|webview_size", own, R"(ok: {"height":600,"width":800})"},
        ModuleCase{"webview_of_no_window", "plugin:webview|webview_size", {{"label", "nope"}},
                   "err: window `nope` not found"},
        ModuleCase{"no_inspector_in_this_build", "plugin:webview|internal_toggle_devtools", own,
                   "err: this build has no web inspector"}),
    case_name);

// Runs window commands one after another on the same road, so each test checks what the earlier
// actions left behind.
class WindowActions : public ::testing::Test {
 protected:
  // An empty label becomes null, the calling window. A null value leaves out the value key, which
  // suits queries such as title or center but would make a setter fail as in fullscreen_missing.
  // false is not null, so set_fullscreen false still sends it.
  std::string act(const std::string& command, Json value = nullptr, const std::string& label = "") {
    Json args{{"label", label.empty() ? Json(nullptr) : Json(label)}};
    if (!value.is_null()) args["value"] = std::move(value);
    return road.call("plugin:window|" + command, args);
  }
  // Reads backend state that no command answers, such as fullscreen and the inspector. It
  // dereferences without a check, so the main window must exist.
  const headless::WindowState& main_window() { return *road.h.backend->window("main"); }
  ModuleRoad road;
};

// Physical width 1024.4 becomes a whole 1024 pixels. Centring the 1024 x 700 window then gives
// (1920 - 1024) / 2 = 448 and (1080 - 700) / 2 = 190.
TEST_F(WindowActions, RetitleResizeAndMoveTheWindow) {
  EXPECT_EQ(act("set_title", "Laps"), "ok: null");
  EXPECT_EQ(act("title"), R"(ok: "Laps")");
  EXPECT_EQ(act("set_size", {{"type", "Physical"}, {"width", 1024.4}, {"height", 700}}), "ok: null");
  EXPECT_EQ(act("inner_size"), R"(ok: {"height":700,"width":1024})");
  EXPECT_EQ(act("set_position", {{"type", "Physical"}, {"x", 10}, {"y", 20}}), "ok: null");
  EXPECT_EQ(act("outer_position"), R"(ok: {"x":10,"y":20})");
  EXPECT_EQ(act("center"), "ok: null");
  EXPECT_EQ(act("outer_position"), R"(ok: {"x":448,"y":190})");
}

// With one monitor at scale 2, logical values are doubled. 500 x 300.25 becomes 1000 x 600.5,
// answered as 1000 x 601, and position 100, 50 becomes 200, 100.
TEST_F(WindowActions, LogicalUnitsFollowTheMonitorsScale) {
  road.h.backend->set_monitors({MonitorInfo{"hidpi", {0, 0, 3840, 2160}, {0, 0, 3840, 2100}, 2, true}});
  EXPECT_EQ(act("scale_factor"), "ok: 2.0");
  EXPECT_EQ(act("set_size", {{"type", "Logical"}, {"width", 500}, {"height", 300.25}}), "ok: null");
  EXPECT_EQ(act("inner_size"), R"(ok: {"height":601,"width":1000})");
  EXPECT_EQ(act("set_position", {{"type", "Logical"}, {"x", 100}, {"y", 50}}), "ok: null");
  EXPECT_EQ(act("outer_position"), R"(ok: {"x":200,"y":100})");
}

// Huge and negative coordinates are not refused: the call answers ok and the window is pulled back
// into reach.
TEST_F(WindowActions, AWindowIsNeverMovedOutOfReachNorMadeHuge) {
  EXPECT_EQ(act("set_position", {{"type", "Physical"}, {"x", -1e8}, {"y", 5e6}}), "ok: null");
  // 64 pixels of the 800 x 600 window stay on the 1920 x 1080 desktop.
  EXPECT_EQ(act("outer_position"), R"(ok: {"x":-736,"y":1016})");
  // A million-pixel size is cut to 32767 on each side. The size_beyond_range case shows that 1e300
  // is refused outright instead.
  EXPECT_EQ(act("set_size", {{"type", "Physical"}, {"width", 1e6}, {"height", 1e6}}), "ok: null");
  EXPECT_EQ(act("inner_size"), R"(ok: {"height":32767,"width":32767})");
}

// Each action is followed by its query, and expected holds the answer for each step in order. Two
// toggles in a row bring the window back to unmaximized, and each un-action undoes the action
// before it.
TEST_F(WindowActions, MaximiseMinimiseFullscreenAndRestore) {
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"maximize", "is_maximized"}, {"unmaximize", "is_maximized"}, {"internal_toggle_maximize", "is_maximized"},
      {"internal_toggle_maximize", "is_maximized"}, {"minimize", "is_minimized"}, {"unminimize", "is_minimized"}};
  bool expected[] = {true, false, true, false, true, false};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(act(steps[i].first), "ok: null") << steps[i].first;
    EXPECT_EQ(act(steps[i].second), expected[i] ? "ok: true" : "ok: false") << "after " << steps[i].first;
  }
  // No fullscreen query is called here, so the backend's geometry is read instead.
  EXPECT_EQ(act("set_fullscreen", true), "ok: null");
  EXPECT_TRUE(main_window().geometry.fullscreen);
  EXPECT_EQ(act("set_fullscreen", false), "ok: null");
  EXPECT_FALSE(main_window().geometry.fullscreen);
}

TEST_F(WindowActions, CreateAnotherWindowThenActOnItAndCloseIt) {
  // Putting the main page in a folder with a query shows how a relative url resolves: the folder
  // is kept and the page's x=1 query is dropped.
  road.h.backend->navigate("main", std::string(app_origin) + "/sessions/list?x=1");
  EXPECT_EQ(road.call("plugin:window|create", {{"options", {{"label", "map_1"}, {"url", "map?view=1"},
                                                            {"title", "Track Map"}, {"width", 640}, {"height", 480},
                                                            {"x", 30}, {"y", 40}, {"resizable", false}}}}),
            "ok: null");
  // window returns null for an unknown label, so the ASSERT stops the test before map is used.
  const auto* map = road.h.backend->window("map_1");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->url, std::string(app_origin) + "/sessions/map?view=1");  // the calling page's origin and folder
  EXPECT_EQ(map->config.title, "Track Map");
  EXPECT_FALSE(map->config.resizable);
  EXPECT_EQ(act("outer_position", nullptr, "map_1"), R"(ok: {"x":30,"y":40})");
  EXPECT_EQ(act("inner_size", nullptr, "map_1"), R"(ok: {"height":480,"width":640})");
  EXPECT_EQ(act("internal_toggle_maximize", nullptr, "map_1"), "ok: null");
  EXPECT_EQ(act("is_maximized", nullptr, "map_1"), "ok: false");  // a fixed-size window keeps its size
  // The list holds main first and the new window after it.
  EXPECT_EQ(road.call("plugin:window|get_all_windows", Json::object()), R"(ok: ["main","map_1"])");
  // The third argument makes map_1 the calling window, so the null label resolves to it rather
  // than to main.
  EXPECT_EQ(road.call("plugin:window|title", own, "map_1"), R"(ok: "Track Map")");  // null: the caller's own

  // The webview module creates a window too. Its url starts with a slash, so it resolves against
  // the origin alone and not the calling page's folder.
  EXPECT_EQ(road.call("plugin:webview|create_webview_window", {{"options", {{"label", "map_2"}, {"url", "/root"}}}}),
            "ok: null");
  EXPECT_EQ(road.h.backend->window("map_2")->url, std::string(app_origin) + "/root");
  EXPECT_EQ(act("close", nullptr, "map_1"), "ok: null");
  // close answers before the window is gone. Draining runs the queued work, after which map_1 is
  // missing from the list and unknown to commands.
  road.h.backend->drain();
  EXPECT_EQ(road.call("plugin:window|get_all_windows", Json::object()), R"(ok: ["main","map_2"])");
  EXPECT_EQ(act("title", nullptr, "map_1"), "err: window `map_1` not found");
}

TEST_F(WindowActions, TheInspectorOpensAndClosesWhereTheBuildHasIt) {
  // Turning the inspector on is what separates this test from the no_inspector_in_this_build case,
  // where the same command errs.
  road.h.backend->set_devtools(true);
  // Each call flips devtools_open: the first call opens the inspector and the second closes it.
  EXPECT_EQ(road.call("plugin:webview|internal_toggle_devtools", own), "ok: null");
  EXPECT_TRUE(main_window().devtools_open);
  EXPECT_EQ(road.call("plugin:webview|internal_toggle_devtools", own), "ok: null");
  EXPECT_FALSE(main_window().devtools_open);
}

TEST_F(WindowActions, ThePointerAndAMonitorBesideThePrimary) {
  // A second monitor with scale 1.5 starts at x 1920, to the right of the first, so points and
  // windows past that x belong to it.
  road.h.backend->set_monitors({MonitorInfo{"left", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true},
                                MonitorInfo{"right", {1920, 0, 2560, 1440}, {1920, 0, 2560, 1440}, 1.5, false}});
  // Without a pointer set, cursor_position errs, as in the no_pointer case.
  road.h.backend->set_cursor(std::pair{2000, 15});
  EXPECT_EQ(road.call("plugin:window|cursor_position", Json::object()), R"(ok: {"x":2000,"y":15})");
  EXPECT_TRUE(road.call("plugin:window|monitor_from_point", {{"x", 2000}, {"y", 15}}).starts_with(R"(ok: {"name":"right")"));
  // Moving the window to x 2500 puts it on the right monitor. The scale factor and the current
  // monitor then follow that monitor rather than the primary.
  EXPECT_EQ(act("set_position", {{"type", "Physical"}, {"x", 2500}, {"y", 100}}), "ok: null");
  EXPECT_EQ(act("scale_factor"), "ok: 1.5");
  EXPECT_TRUE(act("current_monitor").starts_with(R"(ok: {"name":"right")"));
}

}  // namespace
}  // namespace fw::testing
