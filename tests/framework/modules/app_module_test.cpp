// The `app` module: the identity answers, and listeners that live exactly as long as their page.
#include <gtest/gtest.h>

#include "fw/modules/app.hpp"
#include "fw/version.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

// Drives the app module through a ModuleRoad. A parameterised suite sends one command per case to
// `plugin:app|` and compares the answer text. It covers the identity answers, the argument checks
// of register_listener and remove_listener, and an ungranted command that is not found. The
// AppListeners fixture then checks listener lifetime across calls: ids come from one counter
// shared by every window, only the page that registered a listener can remove it, and only under
// its own event name. Navigating away or closing the window ends a page's listeners, and each page
// holds at most max_listeners_per_page.
class AppCases : public ::testing::TestWithParam<ModuleCase> {};

// Each case gets a fresh ModuleRoad, so no id or listener carries over from an earlier case. On a
// mismatch, the message shows the answer above the wanted one.
TEST_P(AppCases, Answer) {
  ModuleRoad road;
  const auto& c = GetParam();
  const auto answer = road.call(std::string("plugin:app|") + c.command, c.args);
  EXPECT_TRUE(answers(answer, c.answer)) << answer << "\nwanted: " << c.answer;
}

// The framework_version case builds its wanted text from the framework_version constant rather
// than a fixed string. handler_not_a_number shows that a numeric string such as "7" is refused,
// not converted.
INSTANTIATE_TEST_SUITE_P(
    App, AppCases,
    ::testing::Values(
        ModuleCase{"version_from_the_settings", "version", Json::object(), R"(ok: "0.1.0")"},
        ModuleCase{"name", "name", Json::object(), R"(ok: "Test")"},
        ModuleCase{"identifier", "identifier", Json::object(), R"(ok: "test.app")"},
        ModuleCase{"framework_version", "framework_version", Json::object(),
                   "ok: \"" + std::string(framework_version) + "\""},
        ModuleCase{"not_bundled", "bundle_type", Json::object(), "ok: null"},
        ModuleCase{"multiple_windows", "supports_multiple_windows", Json::object(), "ok: true"},
        ModuleCase{"first_listener", "register_listener", {{"event", "app:reopen"}, {"handler", 7}}, "ok: 1"},
        ModuleCase{"event_missing", "register_listener", {{"handler", 7}},
                   "err: invalid args `event` for command `register_listener`: "},
        ModuleCase{"event_not_text", "register_listener", {{"event", 3}, {"handler", 7}},
                   "err: invalid args `event` for command `register_listener`: "},
        ModuleCase{"handler_not_a_number", "register_listener", {{"event", "e"}, {"handler", "7"}},
                   "err: invalid args `handler` for command `register_listener`: "},
        ModuleCase{"empty_event_name", "register_listener", {{"event", ""}, {"handler", 7}}, event_rule},
        ModuleCase{"event_name_with_a_space", "register_listener", {{"event", "app opened"}, {"handler", 7}},
                   event_rule},
        ModuleCase{"unknown_listener", "remove_listener", {{"event", "e"}, {"id", 99}},
                   "err: this page has no listener of `e` with id 99"},
        ModuleCase{"id_not_a_number", "remove_listener", {{"event", "e"}, {"id", true}},
                   "err: invalid args `id` for command `remove_listener`: "},
        ModuleCase{"commands_not_granted_are_not_built", "app_hide", Json::object(),
                   "err: Command plugin:app|app_hide not found"}),
    case_name);

class AppListeners : public ::testing::Test {
 protected:
  // Registers a listener from `window`'s current page with handler 1. Only the id in the answer
  // matters to these tests.
  std::string add(const std::string& event, const std::string& window = "main") {
    return road.call("plugin:app|register_listener", {{"event", event}, {"handler", 1}}, window);
  }
  std::string remove(const std::string& event, int id, const std::string& window = "main") {
    return road.call("plugin:app|remove_listener", {{"event", event}, {"id", id}}, window);
  }
  // One road lives for the whole test, so listener ids keep counting across windows and pages.
  ModuleRoad road;
};

TEST_F(AppListeners, RemovedOnceByTheirOwnPageUnderTheirOwnEvent) {
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  // Ids come from one counter across windows: main gets 1 and 2, and map_1 gets 3.
  EXPECT_EQ(add("a"), "ok: 1");
  EXPECT_EQ(add("b"), "ok: 2");
  EXPECT_EQ(add("a", "map_1"), "ok: 3");
  // Removal needs the id, the event name it was registered under and the page that made it. A
  // wrong event name and a wrong window fail with the same message.
  EXPECT_EQ(remove("b", 1), "err: this page has no listener of `b` with id 1");
  EXPECT_EQ(remove("a", 3), "err: this page has no listener of `a` with id 3") << "another window's listener";
  EXPECT_EQ(remove("a", 1), "ok: null");
  // A second removal of the same id fails, so a listener is removed at most once.
  EXPECT_EQ(remove("a", 1), "err: this page has no listener of `a` with id 1");
  EXPECT_EQ(remove("a", 3, "map_1"), "ok: null");
}

TEST_F(AppListeners, EndWithTheirPageAndTheirWindow) {
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  EXPECT_EQ(add("a"), "ok: 1");
  EXPECT_EQ(add("a", "map_1"), "ok: 2");
  // Navigating main ends listener 1 even though the window stays open.
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  EXPECT_EQ(remove("a", 1), "err: this page has no listener of `a` with id 1") << "its page is gone";
  road.h.backend->close_window("map_1");
  road.h.backend->drain();
  // The window is rebuilt under the old label, and listener 2 does not come back with it.
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  EXPECT_EQ(remove("a", 2, "map_1"), "err: this page has no listener of `a` with id 2")
      << "a new window under the old label starts without listeners";
}

TEST_F(AppListeners, APageHoldsABoundedNumber) {
  // Fills main's page to exactly max_listeners_per_page, so the next add is the first one over the
  // bound.
  for (std::size_t i = 0; i < modules::app::max_listeners_per_page; ++i)
    ASSERT_TRUE(add("a").starts_with("ok: "));
  EXPECT_EQ(add("a"), "err: a page can hold at most 256 application listeners");
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  EXPECT_TRUE(add("a", "map_1").starts_with("ok: ")) << "the bound is each page's own";
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  EXPECT_TRUE(add("a").starts_with("ok: ")) << "the next page starts afresh";
}

}  // namespace
}  // namespace fw::testing
