// The `event` module and the framework's window events: who hears an emit, and how long a listener
// lives.
#include <gtest/gtest.h>

#include "fw/events.hpp"
#include "fw/window.hpp"
#include "fw/wire.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

// Drives the event module through a ModuleRoad. A parameterised suite checks single answers of
// listen, unlisten, emit and emit_to. The Events fixture, with windows main and map_1, checks who
// receives an emit. A listener belongs to the page that registered it and may watch a target
// window. A plain emit reaches every listener of its name, while emit_to reaches the listeners
// watching the target plus the target page's own untargeted ones. Deliveries are read back from
// the backend's recorded pushes per window. Navigating or closing ends a page's listeners, and
// backend window changes arrive as window:* events.
class EventCases : public ::testing::TestWithParam<ModuleCase> {};

// A fresh road per case, so every successful listen case answers id 1.
TEST_P(EventCases, Answer) {
  ModuleRoad road;
  const auto& c = GetParam();
  const auto answer = road.call(std::string("plugin:event|") + c.command, c.args);
  EXPECT_TRUE(answers(answer, c.answer)) << answer << "\nwanted: " << c.answer;
}

// For listen, a null or omitted target means no target, but emit_to requires a label. emit_to a
// window that is not open succeeds with nobody to hear it. Arguments sent as an array read as
// having no keys. The oversized payload is a string of exactly max_payload_bytes characters. Its
// size is counted as JSON text with its two quotes, hence 1048578 against a limit of 1048576.
INSTANTIATE_TEST_SUITE_P(
    Event, EventCases,
    ::testing::Values(
        ModuleCase{"listen_answers_an_id", "listen", {{"event", "lap"}, {"target", nullptr}, {"handler", 3}}, "ok: 1"},
        ModuleCase{"listen_without_a_target", "listen", {{"event", "lap"}, {"handler", 3}}, "ok: 1"},
        ModuleCase{"listen_for_a_window", "listen", {{"event", "lap"}, {"target", "map_1"}, {"handler", 3}}, "ok: 1"},
        ModuleCase{"event_missing", "listen", {{"handler", 3}},
                   "err: invalid args `event` for command `listen`: command listen missing required key event"},
        ModuleCase{"empty_event_name", "listen", {{"event", ""}, {"handler", 3}}, event_rule},
        ModuleCase{"event_name_with_a_dot", "listen", {{"event", "lap.done"}, {"handler", 3}}, event_rule},
        ModuleCase{"target_not_a_label", "listen", {{"event", "lap"}, {"target", "a b"}, {"handler", 3}},
                   "err: invalid args `target` for command `listen`: Window labels must only include "
                   "alphanumeric characters, `-`, `/`, `:` and `_`."},
        ModuleCase{"target_a_number", "listen", {{"event", "lap"}, {"target", 4}, {"handler", 3}},
                   "err: invalid args `target` for command `listen`: "},
        ModuleCase{"handler_missing", "listen", {{"event", "lap"}},
                   "err: invalid args `handler` for command `listen`: command listen missing required key handler"},
        ModuleCase{"handler_negative", "listen", {{"event", "lap"}, {"handler", -1}},
                   "err: invalid args `handler` for command `listen`: expected a whole number from 0 to "
                   "9007199254740991, found -1"},
        ModuleCase{"handler_fractional", "listen", {{"event", "lap"}, {"handler", 1.5}},
                   "err: invalid args `handler` for command `listen`: expected a whole number from 0 to "
                   "9007199254740991, found 1.5"},
        ModuleCase{"handler_too_large", "listen", {{"event", "lap"}, {"handler", 1e300}},
                   "err: invalid args `handler` for command `listen`: expected a whole number from 0 to "
                   "9007199254740991, found 1e+300"},
        ModuleCase{"unlisten_unknown", "unlisten", {{"event", "lap"}, {"eventId", 9}},
                   "err: this page has no listener of `lap` with id 9"},
        ModuleCase{"unlisten_id_a_text", "unlisten", {{"event", "lap"}, {"eventId", "9"}},
                   "err: invalid args `eventId` for command `unlisten`: "},
        ModuleCase{"emit_without_listeners", "emit", {{"event", "lap"}, {"payload", {1, 2}}}, "ok: null"},
        ModuleCase{"emit_without_a_payload", "emit", {{"event", "lap"}}, "ok: null"},
        ModuleCase{"emit_bad_name", "emit", {{"event", "lap done"}}, event_rule},
        ModuleCase{"emit_payload_too_large", "emit",
                   {{"event", "lap"}, {"payload", std::string(EventBus::max_payload_bytes, 'x')}},
                   "err: the payload of `lap` is 1048578 bytes long (limit 1048576)"},
        ModuleCase{"emit_to_needs_a_target", "emit_to", {{"event", "lap"}},
                   "err: invalid args `target` for command `emit_to`: command emit_to missing required key target"},
        ModuleCase{"emit_to_null_target", "emit_to", {{"target", nullptr}, {"event", "lap"}},
                   "err: invalid args `target` for command `emit_to`: "},
        ModuleCase{"emit_to_a_window_not_open", "emit_to", {{"target", "map_9"}, {"event", "lap"}}, "ok: null"},
        ModuleCase{"bytes_are_not_arguments", "emit", Json::array(),
                   "err: invalid args `event` for command `emit`: command emit missing required key event"}),
    case_name);

// What one page heard: each push read as the page's bridge reads it, {"event", "id", "payload"}, with
// the callback number it went to.
struct Heard {
  // The handler number the page's bridge is asked to call, taken from the push's `id`.
  std::uint64_t callback;
  Json event;
  bool operator==(const Heard&) const = default;
};

class Events : public ::testing::Test {
 protected:
  // Every Events test starts with windows main and map_1 already built.
  void SetUp() override {
    ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
    road.h.backend->drain();
  }

  // A null target makes a listener for the page's own window; a label makes it watch that window
  // instead.
  std::string listen(const std::string& window, const std::string& event, std::uint64_t handler,
                     const Json& target = nullptr) {
    return road.call("plugin:event|listen", {{"event", event}, {"target", target}, {"handler", handler}}, window);
  }
  std::string emit(const std::string& window, const std::string& event, const Json& payload) {
    return road.call("plugin:event|emit", {{"event", event}, {"payload", payload}}, window);
  }
  std::string emit_to(const std::string& window, const std::string& target, const std::string& event,
                      const Json& payload) {
    return road.call("plugin:event|emit_to", {{"target", target}, {"event", event}, {"payload", payload}}, window);
  }
  // Returns every push recorded for `window`, in order. Reading does not consume them, so each
  // call returns the whole history. The push's `payload` is itself JSON text and is parsed a
  // second time.
  std::vector<Heard> heard(const std::string& window) const {
    std::vector<Heard> all;
    for (const auto& text : road.h.backend->pushes(window)) {
      const Json push = Json::parse(text);
      all.push_back(Heard{push["id"].get<std::uint64_t>(), Json::parse(push["payload"].get<std::string>())});
    }
    return all;
  }
  // The inner event as the page receives it. `id` is the listener id, not the handler number.
  static Json event(const std::string& name, std::uint64_t id, const Json& payload) {
    return Json{{"event", name}, {"id", id}, {"payload", payload}};
  }

  ModuleRoad road;
};

// Ids: map_1's lap listener is 1, main's lap listener watching map_1 is 2, and main's pit listener
// is 3. The emit reaches 1 and 2, each under its own id, but not the pit listener.
TEST_F(Events, AnEmitReachesEveryListenerOfItsNameInEveryWindowUntilUnlisten) {
  ASSERT_EQ(listen("map_1", "lap", 7), "ok: 1");
  ASSERT_EQ(listen("main", "lap", 8, "map_1"), "ok: 2");
  ASSERT_EQ(listen("main", "pit", 9), "ok: 3");
  ASSERT_EQ(emit("main", "lap", {{"n", 3}}), "ok: null");
  EXPECT_EQ(heard("map_1"), (std::vector<Heard>{{7, event("lap", 1, {{"n", 3}})}}));
  EXPECT_EQ(heard("main"), (std::vector<Heard>{{8, event("lap", 2, {{"n", 3}})}}));

  // Unlisten must come from the owning page with the listener's own event name. Both wrong forms
  // fail alike.
  EXPECT_EQ(road.call("plugin:event|unlisten", {{"event", "lap"}, {"eventId", 1}}, "main"),
            "err: this page has no listener of `lap` with id 1")
      << "another page's listener is not this page's to drop";
  EXPECT_EQ(road.call("plugin:event|unlisten", {{"event", "pit"}, {"eventId", 1}}, "map_1"),
            "err: this page has no listener of `pit` with id 1");
  ASSERT_EQ(road.call("plugin:event|unlisten", {{"event", "lap"}, {"eventId", 1}}, "map_1"), "ok: null");
  // With listener 1 gone, this emit reaches only listener 2. So map_1 still holds one push and
  // main now holds two.
  ASSERT_EQ(emit("map_1", "lap", 4), "ok: null");
  EXPECT_EQ(heard("map_1").size(), 1u) << "not after unlisten";
  EXPECT_EQ(heard("main").size(), 2u);
}

TEST_F(Events, AnEmitToOneWindowReachesItsTargetedListenersAndItsPagesOwn) {
  listen("main", "lap", 1);            // main's own, no target
  listen("main", "lap", 2, "map_1");   // main's, watching map_1
  listen("map_1", "lap", 3);           // map_1's own
  listen("map_1", "lap", 4, "main");   // map_1's, watching main
  // Reached: listener 2 (watches map_1) and listener 3 (map_1's own). Not reached: listener 1
  // (main's own) and listener 4 (watches main).
  ASSERT_EQ(emit_to("main", "map_1", "lap", "x"), "ok: null");
  EXPECT_EQ(heard("main"), (std::vector<Heard>{{2, event("lap", 2, "x")}}));
  EXPECT_EQ(heard("map_1"), (std::vector<Heard>{{3, event("lap", 3, "x")}}));
}

TEST_F(Events, ListenersEndWithTheirPageAndPushesForAGonePageAreDropped) {
  listen("map_1", "lap", 1);
  listen("main", "lap", 2, "map_1");
  // Navigating map_1 ends listener 1. Listener 2 is main's and survives, so only main hears the
  // emit.
  road.h.backend->navigate("map_1", std::string(app_origin) + "/next");
  emit("main", "lap", 0);
  EXPECT_TRUE(heard("map_1").empty()) << "the new page has no listener of the old one's";
  EXPECT_EQ(heard("main").size(), 1u);

  // A push that the framework sent for a page that has gone by the time it arrives.
  road.h.backend->push("map_1", 1, wire::push_text(1, "{}"));
  EXPECT_TRUE(heard("map_1").empty());

  // The window closes: its listeners end, and those that watch it hear it go.
  listen("map_1", "lap", 5);
  // Listener 3 is map_1's own lap listener; listener 4 watches map_1 for its destroyed event.
  listen("main", std::string(window_events::destroyed), 6, "map_1");
  road.h.backend->close_window("map_1");
  road.h.backend->drain();
  emit("main", "lap", 0);
  // After the close, only main's listeners 2 and 4 remain. Main has heard the first lap emit, then
  // destroyed with a null payload, then this emit.
  EXPECT_EQ(road.h.handle().event_bus().size(), 2u) << "main's two";
  EXPECT_EQ(heard("main").back(), (Heard{2, event("lap", 2, 0)}));
  EXPECT_EQ(heard("main").at(1), (Heard{6, event("window:destroyed", 4, nullptr)}));
}

TEST_F(Events, TheWindowEventsOfTheBackendReachThatWindowsListeners) {
  const std::vector<std::string> names = {"window:moved", "window:resized", "window:focus-changed",
                                          "window:scale-changed", "window:theme-changed"};
  for (const auto& name : names) {
    // For name i the ids are 3i+1 (main's own), 3i+2 (map_1 watching main) and 3i+3 (map_1's own).
    listen("main", name, 1);            // main's own
    listen("map_1", name, 2, "main");   // watching main
    listen("map_1", name, 3);           // map_1's own: hears only map_1
  }
  auto& backend = *road.h.backend;
  backend.move_window("main", 10, 20);
  backend.move_window("main", 10, 20);  // no change, no report
  backend.resize_window("main", 1024, 700);
  backend.change_focus("main", false);
  // Scale 2 doubles the size set just before, so the payload reports 2048 x 1400 for 1024 x 700.
  backend.change_scale("main", 2);
  backend.change_theme(true);  // every window

  const std::vector<Json> payloads = {Json{{"x", 10}, {"y", 20}}, Json{{"width", 1024}, {"height", 700}}, false,
                                      Json{{"scaleFactor", 2.0}, {"size", {{"width", 2048}, {"height", 1400}}}},
                                      "dark"};
  std::vector<Heard> main_heard, watched;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Only main changes, so main hears each name once, and map_1's watchers hear the same payloads
    // under their own ids.
    main_heard.push_back(Heard{1, event(names[i], 3 * i + 1, payloads[i])});
    watched.push_back(Heard{2, event(names[i], 3 * i + 2, payloads[i])});
  }
  EXPECT_EQ(heard("main"), main_heard);
  auto map_heard = heard("map_1");
  ASSERT_EQ(map_heard.size(), names.size() + 1);
  // The theme change reaches every window, so map_1's own theme listener, id 3*4+3 = 15, hears it
  // last.
  EXPECT_EQ(map_heard.back(), (Heard{3, event("window:theme-changed", 15, "dark")}));
  map_heard.pop_back();
  EXPECT_EQ(map_heard, watched);
}

TEST_F(Events, AWindowCreatedIsEmittedToAll) {
  // An untargeted listener in map_1 hears map_2's creation, and the payload carries the new label.
  listen("map_1", std::string(window_events::created), 4);
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_2", WebviewUrl{}).build());
  EXPECT_EQ(heard("map_1"), (std::vector<Heard>{{4, event("window:created", 1, {{"label", "map_2"}})}}));
}

TEST_F(Events, APageHoldsABoundedNumberOfListeners) {
  // The refused call takes no id. So map_1's listener gets the next one, 513, and after navigation
  // frees main's listeners, main's next gets 514. The bus then holds just those two.
  for (std::size_t i = 0; i < EventBus::max_listeners_per_page; ++i)
    ASSERT_TRUE(listen("main", "lap", i).starts_with("ok: ")) << i;
  EXPECT_EQ(listen("main", "lap", 0), "err: a page can hold at most 512 event listeners");
  EXPECT_EQ(listen("map_1", "lap", 0), "ok: 513") << "another page holds its own";
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  EXPECT_EQ(listen("main", "lap", 0), "ok: 514") << "the next page starts afresh";
  EXPECT_EQ(road.h.handle().event_bus().size(), 2u);
}

}  // namespace
}  // namespace fw::testing
