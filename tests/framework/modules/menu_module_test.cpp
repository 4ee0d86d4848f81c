// The `menu` module through the whole road on the headless backend: making nodes of every kind,
// editing them, the nodes it hands out, errors that change nothing, a window's menu bar and pop-up,
// and a chosen item calling its page's handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fw/image.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

using ::testing::ElementsAre;

// Names of the menu commands under test, each called as "plugin:menu|<name>"; `menu_commands`
// turns them into the command list handed to ModuleRoad.
const std::vector<std::string> menu_keys = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
    "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"};

// Builds 24 commands: the 22 menu commands, plus resource closing (used when a page closes a node)
// and the picture maker (used by SetUp to get an image).
std::vector<std::string> menu_commands() {
  std::vector<std::string> all{"plugin:resources|close", "plugin:pictures|make"};
  for (const auto& key : menu_keys) all.push_back("plugin:menu|" + key);
  return all;
}

// "plugin:pictures|make" makes a 2 x 2 image for the calling page.
class Pictures final : public Plugin {
 public:
  // The name under which the "plugin:pictures|make" command reaches this plugin.
  [[nodiscard]] std::string_view name() const override { return "pictures"; }
  bool handle(Invoke& call) override {
    // 16 bytes are 2 x 2 pixels of 4 channels each, every channel 200.
    auto image = std::make_shared<Image>(*Image::from_rgba(std::vector<std::uint8_t>(16, 200), 2, 2));
    // The image is filed under the calling webview and page, so the id it gets belongs to that
    // page alone; in SetUp it comes out as 6.
    auto rid = call.app().resources().add(PageRef{call.webview(), call.page()}, image);
    // The page gets the new resource id, or the error's display text when the table refuses the
    // image.
    if (rid) call.resolve(*rid);
    else call.reject(rid.error().display());
    // Returns true whether the image was added or refused.
    return true;
  }
};

// The extra plugins ModuleRoad loads besides the menu module; here only Pictures.
std::vector<std::unique_ptr<Plugin>> pictures() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<Pictures>());
  return plugins;
}

// One step of a case: a menu command, its arguments and its answer.
struct Step {
  // The command name without its "plugin:menu|" prefix.
  const char* command;
  Json args;
  // The whole answer string as `call` returns it, "ok: " or "err: " followed by the JSON result or
  // the message.
  std::string answer;
};

struct MenuCase {
  // Also the suffix of the generated test name, so it must be a valid test-name identifier.
  const char* name;
  std::vector<Step> steps;
};

// The arguments naming node `rid` of `kind`, and more.
Json on(const Json& rid, const char* kind, Json extra = Json::object()) {
  extra["rid"] = rid;
  extra["kind"] = kind;
  return extra;
}

// The nodes every case starts from, made by the page of `main`:
//   1 MenuItem "a" (Ctrl+A), 2 Check "c", 3 Submenu "sub" [c], 4 Menu "m" [a, sub],
//   5 Predefined Copy, 6 an image, 7 Icon "i" with the image.
class MenuRoad : public ::testing::Test {
 protected:
  // Ids are handed out in order, so each ASSERT pins the id the cases later name by number; the
  // first mismatch stops the test before any case runs on a wrong tree.
  void SetUp() override {
    ASSERT_EQ(make("MenuItem", {{"id", "a"}, {"text", "A"}, {"accelerator", "Ctrl+A"}}), "ok: [1,\"a\"]");
    ASSERT_EQ(make("Check", {{"id", "c"}, {"text", "C"}}), "ok: [2,\"c\"]");
    // Children are given as [rid, kind] pairs naming nodes already made, here the Check made just
    // above as 2.
    ASSERT_EQ(make("Submenu", {{"id", "sub"}, {"text", "Sub"}, {"items", {{2, "Check"}}}}), "ok: [3,\"sub\"]");
    ASSERT_EQ(make("Menu", {{"id", "m"}, {"items", {{1, "MenuItem"}, {3, "Submenu"}}}}), "ok: [4,\"m\"]");
    ASSERT_EQ(make("Predefined", {{"id", "copy"}, {"item", "Copy"}}), "ok: [5,\"copy\"]");
    ASSERT_EQ(road.call("plugin:pictures|make", Json::object()), "ok: 6");
    // Made through `call`, not `make`, because the image id sits beside `options` rather than
    // inside it.
    ASSERT_EQ(call("new", {{"kind", "Icon"}, {"options", {{"id", "i"}, {"text", "I"}}}, {"icon", 6}}), "ok: [7,\"i\"]");
  }
  // The window chooses whose page makes the call; "main" unless a test names another.
  std::string call(const std::string& command, const Json& args, const std::string& window = "main") {
    return road.call("plugin:menu|" + command, args, window);
  }
  // The handler number is added only when given; it comes back as the id of the pushes the page
  // receives when the item is chosen.
  std::string make(const char* kind, const Json& options, std::optional<std::uint64_t> handler = {}) {
    Json args{{"kind", kind}, {"options", options}};
    if (handler) args["handler"] = *handler;
    return call("new", args);
  }
  // Each push the backend recorded for the window is a JSON text with an `id` and a `payload` that
  // is itself JSON, so the payload is parsed twice: "\"go\"" becomes go.
  std::vector<std::pair<std::uint64_t, std::string>> pushed(const std::string& window = "main") const {
    std::vector<std::pair<std::uint64_t, std::string>> all;
    for (const auto& text : road.h.backend->pushes(window)) {
      const Json push = Json::parse(text);
      all.emplace_back(push["id"].get<std::uint64_t>(), Json::parse(push["payload"].get<std::string>()));
    }
    return all;
  }
  // Google Test builds a fresh fixture for each test, so every test starts from a new road and the
  // same seven nodes.
  ModuleRoad road{menu_commands(), pictures()};
};

// Each parameterised case gets the MenuRoad fixture, so SetUp runs before its steps.
class MenuCases : public MenuRoad, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuCases, AnswerAsExpected) {
  // EXPECT rather than ASSERT, so the remaining steps still run after a mismatch; the command name
  // is printed to show which step failed.
  for (const auto& step : GetParam().steps) EXPECT_EQ(call(step.command, step.args), step.answer) << step.command;
}

// Shorthand arguments for the seeded Menu 4 and Submenu 3, shared by the cases below.
const Json m = on(4, "Menu");
const Json sub = on(3, "Submenu");

// Every case starts from the seeded tree, so new nodes get id 8. In append_prepend_insert, [1,3]
// becomes [1,3,5] after the append, [7,1,3,5] after the prepend, and [7,1,2,3,5] after inserting 2
// at position 2. In remove_and_remove_at, removing 1 leaves 3 at position 0. A refused step leaves
// the tree as it was: into_its_own_subtree refuses its valid 5 along with 3. The lambda names each
// generated test after the case.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuCases,
    ::testing::Values(
        // Making nodes.
        MenuCase{"new_unknown_kind",
                 {{"new", {{"kind", "Bogus"}}, "err: invalid args `kind` for command `new`: `Bogus` is not a kind of menu item"}}},
        MenuCase{"new_unknown_predefined",
                 {{"new", {{"kind", "Predefined"}, {"options", {{"item", "Teleport"}}}},
                   "err: `Teleport` is not a predefined menu item"}}},
        MenuCase{"new_about_with_metadata",
                 {{"new", {{"kind", "Predefined"}, {"options", {{"id", "about"}, {"item", {{"About", {{"name", "X"}}}}}}}},
                   "ok: [8,\"about\"]"},
                  {"text", on(8, "Predefined"), "ok: \"About\""}}},
        MenuCase{"new_bad_accelerator",
                 {{"new", {{"kind", "MenuItem"}, {"options", {{"accelerator", "Ctrl+Nope"}}}},
                   "err: the accelerator \"Ctrl+Nope\" is not valid: \"Nope\" is not a key"}}},
        MenuCase{"new_item_with_children",
                 {{"new", {{"kind", "MenuItem"}, {"options", {{"items", {{1, "MenuItem"}}}}}},
                   "err: a MenuItem cannot hold items"}}},
        MenuCase{"new_with_an_unknown_child",
                 {{"new", {{"kind", "Menu"}, {"options", {{"items", {{99, "MenuItem"}}}}}}, "err: resource id 99 is not open"}}},
        MenuCase{"new_with_a_child_of_the_wrong_kind",
                 {{"new", {{"kind", "Menu"}, {"options", {{"items", {{1, "Check"}}}}}},
                   "err: resource id 1 is a MenuItem, not a Check"}}},
        MenuCase{"new_icon_of_no_image",
                 {{"new", {{"kind", "Icon"}, {"icon", 1}}, "err: invalid args `icon` for command `new`: the resource is not an image"}}},
        // Children.
        MenuCase{"items_hand_out_the_ids_the_page_holds",
                 {{"items", m, "ok: [[1,\"a\",\"MenuItem\"],[3,\"sub\",\"Submenu\"]]"},
                  {"items", sub, "ok: [[2,\"c\",\"Check\"]]"}}},
        MenuCase{"append_prepend_insert",
                 {{"append", on(4, "Menu", {{"items", {{5, "Predefined"}}}}), "ok: null"},
                  {"prepend", on(4, "Menu", {{"items", {{7, "Icon"}}}}), "ok: null"},
                  {"insert", on(4, "Menu", {{"items", {{2, "Check"}}}, {"position", 2}}), "ok: null"},
                  {"items", m,
                   "ok: [[7,\"i\",\"Icon\"],[1,\"a\",\"MenuItem\"],[2,\"c\",\"Check\"],[3,\"sub\",\"Submenu\"],"
                   "[5,\"copy\",\"Predefined\"]]"}}},
        MenuCase{"remove_and_remove_at",
                 {{"remove", on(4, "Menu", {{"item", {1, "MenuItem"}}}), "ok: null"},
                  {"remove_at", on(4, "Menu", {{"position", 0}}), "ok: [3,\"sub\",\"Submenu\"]"},
                  {"items", m, "ok: []"}}},
        MenuCase{"remove_at_a_closed_child_hands_it_out_again",
                 {{"remove_at", on(3, "Submenu", {{"position", 0}}), "ok: [2,\"c\",\"Check\"]"}}},
        MenuCase{"get_finds_at_any_depth",
                 {{"get", on(4, "Menu", {{"id", "c"}}), "ok: [2,\"c\",\"Check\"]"},
                  {"get", on(4, "Menu", {{"id", "nothing"}}), "ok: null"}}},
        // Bad edits change nothing.
        MenuCase{"positions_out_of_range",
                 {{"insert", on(4, "Menu", {{"items", {{5, "Predefined"}}}, {"position", 3}}),
                   "err: position 3 is out of range: the Menu has 2 items"},
                  {"remove_at", on(4, "Menu", {{"position", 2}}), "err: position 2 is out of range: the Menu has 2 items"},
                  {"insert", on(4, "Menu", {{"items", {{5, "Predefined"}}}, {"position", -1}}),
                   "err: invalid args `position` for command `insert`: expected a whole number from 0 to "
                   "9007199254740991, found -1"},
                  {"items", m, "ok: [[1,\"a\",\"MenuItem\"],[3,\"sub\",\"Submenu\"]]"}}},
        MenuCase{"into_its_own_subtree",
                 {{"append", on(3, "Submenu", {{"items", {{5, "Predefined"}, {3, "Submenu"}}}}),
                   "err: a menu cannot be put into its own subtree"},
                  {"items", sub, "ok: [[2,\"c\",\"Check\"]]"}}},
        MenuCase{"a_menu_into_a_menu",
                 {{"append", on(3, "Submenu", {{"items", {{4, "Menu"}}}}), "err: a Menu cannot be put into another menu"}}},
        MenuCase{"children_of_an_item",
                 {{"append", on(1, "MenuItem", {{"items", {{2, "Check"}}}}), "err: a MenuItem cannot hold items"},
                  {"items", on(1, "MenuItem"), "err: a MenuItem has no items"}}},
        MenuCase{"the_wrong_kind_named",
                 {{"is_checked", on(1, "Check"), "err: resource id 1 is a MenuItem, not a Check"},
                  {"text", on(6, "MenuItem"), "err: resource id 6 is not a menu item"}}},
        // Properties.
        MenuCase{"text_and_enabled",
                 {{"set_text", on(1, "MenuItem", {{"text", "New"}}), "ok: null"},
                  {"text", on(1, "MenuItem"), "ok: \"New\""},
                  {"set_enabled", on(3, "Submenu", {{"enabled", false}}), "ok: null"},
                  {"is_enabled", sub, "ok: false"},
                  {"text", m, "err: a Menu has no text"},
                  {"is_enabled", on(5, "Predefined"), "err: a Predefined has no enabled state"},
                  {"set_text", on(1, "MenuItem", {{"text", std::string(1025, 'x')}}),
                   "err: a menu text is at most 1024 bytes long"}}},
        MenuCase{"checked",
                 {{"is_checked", on(2, "Check"), "ok: false"},
                  {"set_checked", on(2, "Check", {{"checked", true}}), "ok: null"},
                  {"is_checked", on(2, "Check"), "ok: true"},
                  {"set_checked", on(1, "MenuItem", {{"checked", true}}), "err: a MenuItem has no checked state"}}},
        MenuCase{"accelerators",
                 {{"set_accelerator", on(1, "MenuItem", {{"accelerator", "CmdOrCtrl+Shift+N"}}), "ok: null"},
                  {"set_accelerator", on(1, "MenuItem", {{"accelerator", nullptr}}), "ok: null"},
                  {"set_accelerator", on(1, "MenuItem", {{"accelerator", "Shift+"}}),
                   "err: the accelerator \"Shift+\" is not valid: \"\" is not a key"},
                  {"set_accelerator", on(3, "Submenu", {{"accelerator", "Ctrl+A"}}), "err: a Submenu has no accelerator"}}},
        MenuCase{"icons",
                 {{"set_icon", on(3, "Submenu", {{"icon", 6}}), "ok: null"},
                  {"set_icon", on(7, "Icon", {{"icon", nullptr}}), "ok: null"},
                  {"set_icon", on(1, "MenuItem", {{"icon", 6}}), "err: a MenuItem has no icon"}}},
        // No meaning here: accepted for the right kind.
        MenuCase{"app_and_nsapp_menus",
                 {{"set_as_app_menu", m, "ok: null"},
                  {"set_as_windows_menu_for_nsapp", sub, "ok: null"},
                  {"set_as_help_menu_for_nsapp", sub, "ok: null"},
                  {"set_as_app_menu", sub, "err: a Submenu has no application menu"}}},
        MenuCase{"window_menus",
                 {{"set_as_window_menu", on(4, "Menu", {{"window", "elsewhere"}}), "err: window `elsewhere` not found"},
                  {"set_as_window_menu", sub, "err: only a Menu can be a window's menu bar"},
                  {"popup", on(1, "MenuItem"), "err: a MenuItem cannot pop up"},
                  {"popup", on(4, "Menu", {{"at", {{"type", "Logical"}, {"x", "left"}, {"y", 1}}}}),
                   "err: invalid args `at` for command `popup`: expected {type: \"Logical\" or \"Physical\", x, y}"}}}),
    [](const auto& p) { return std::string(p.param.name); });

// substr(4) drops the "ok: " prefix; element 1 is the id string generated for an item made without
// options.
TEST_F(MenuRoad, MadeIdsAreUnique) {
  const Json first = Json::parse(call("new", {{"kind", "MenuItem"}}).substr(4));
  const Json second = Json::parse(call("new", {{"kind", "MenuItem"}}).substr(4));
  EXPECT_NE(first[1], second[1]);
}

TEST_F(MenuRoad, ANodeClosedByThePageIsNotOpenButLivesInItsMenu) {
  // Closing goes through the resources plugin, not the menu module, and only ends the page's hold
  // on id 2.
  EXPECT_EQ(road.call("plugin:resources|close", {{"rid", 2}}), "ok: null");
  EXPECT_EQ(call("is_checked", on(2, "Check")), "err: resource id 2 is not open");
  // The Check is still a child of sub, so listing the children issues it the next free id, 8.
  EXPECT_EQ(call("items", sub), "ok: [[8,\"c\",\"Check\"]]");  // handed out again, under a new id
}

TEST_F(MenuRoad, AnotherPagesNodesAreUnknown) {
  // The new window "map_1" has its own page, which holds none of main's ids.
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  // Id 1 is unknown to that page both as the node being read and, below, as a child to put into a
  // new menu.
  EXPECT_EQ(call("text", on(1, "MenuItem"), "map_1"), "err: resource id 1 is not open");
  EXPECT_EQ(call("new", {{"kind", "Menu"}, {"options", {{"items", {{1, "MenuItem"}}}}}}, "map_1"),
            "err: resource id 1 is not open");
}

TEST_F(MenuRoad, CreateDefaultIsMadeOfPredefinedItems) {
  // The default menu is the first node made after SetUp, so its id is 8.
  ASSERT_TRUE(call("create_default", Json::object()).starts_with("ok: [8,"));
  const Json items = Json::parse(call("items", on(8, "Menu")).substr(4));
  std::vector<std::string> titles;
  // Each top-level child is read as a Submenu, and its text is its title.
  for (const auto& item : items) titles.push_back(Json::parse(call("text", on(item[0], "Submenu")).substr(4)));
  EXPECT_THAT(titles, ElementsAre("File", "Edit", "View", "Window", "Help"));
  // items[1] is the second submenu, Edit; two of its Predefined children have empty text.
  const Json edit = Json::parse(call("items", on(items[1][0], "Submenu")).substr(4));
  std::vector<std::string> texts;
  for (const auto& item : edit) texts.push_back(Json::parse(call("text", on(item[0], "Predefined")).substr(4)));
  EXPECT_THAT(texts, ElementsAre("Undo", "Redo", "", "Cut", "Copy", "Paste", "", "Select All"));
}

// Up to 5000 attempts, stopping at the first answer that is not "ok".
TEST_F(MenuRoad, APageHoldsABoundedNumberOfNodes) {
  std::string last;
  int made = 0;
  for (; made < 5000; ++made) {
    last = call("new", {{"kind", "MenuItem"}});
    if (!last.starts_with("ok")) break;
  }
  // The shared resource table refuses before any menu-specific bound could.
  EXPECT_EQ(last, "err: a page can hold at most 1024 resources");  // the resource table's bound comes first
  // SetUp already holds seven resources (six nodes and the image), so 1024 - 7 = 1017 calls
  // succeed; `made` stops at 1017 because the loop breaks before counting the failed call.
  EXPECT_EQ(made, 1024 - 7);
}

TEST_F(MenuRoad, AChosenItemCallsItsPagesHandlerOnceAndACheckFlipsFirst) {
  // Handlers 41 and 42 become the ids of the pushes checked below.
  ASSERT_EQ(make("MenuItem", {{"id", "go"}, {"text", "Go"}}, 41), "ok: [8,\"go\"]");
  ASSERT_EQ(make("Check", {{"id", "flag"}, {"text", "Flag"}}, 42), "ok: [9,\"flag\"]");
  ASSERT_EQ(call("append", on(4, "Menu", {{"items", {{8, "MenuItem"}, {9, "Check"}}}})), "ok: null");
  // The backend records the logical point it was given as `popup_at`.
  ASSERT_EQ(call("popup", on(4, "Menu", {{"at", {{"type", "Logical"}, {"x", 10}, {"y", 20}}}})), "ok: null");
  const auto* main = road.h.backend->window("main");
  ASSERT_TRUE(main->popup.has_value());
  EXPECT_EQ(main->popup_at, (std::pair<std::int32_t, std::int32_t>{10, 20}));
  // Choosing ends the pop-up, so it is opened again before choosing "flag".
  ASSERT_TRUE(road.h.backend->choose_window_menu_item("main", "go"));
  EXPECT_FALSE(main->popup.has_value()) << "choosing closes the pop-up";
  ASSERT_EQ(call("popup", m), "ok: null");
  ASSERT_TRUE(road.h.backend->choose_window_menu_item("main", "flag"));
  // Pushes are only checked after the backend is drained.
  road.h.backend->drain();
  EXPECT_THAT(pushed(), ElementsAre(std::pair<std::uint64_t, std::string>{41, "go"},
                                    std::pair<std::uint64_t, std::string>{42, "flag"}));
  // The check was flipped by choosing it, before its handler push was read.
  EXPECT_EQ(call("is_checked", on(9, "Check")), "ok: true");
  // Choosing an item with no handler of its own calls nothing.
  ASSERT_EQ(call("popup", m), "ok: null");
  // Item "a" was made without a handler, so the push count stays at the two above.
  ASSERT_TRUE(road.h.backend->choose_window_menu_item("main", "a"));
  road.h.backend->drain();
  EXPECT_EQ(pushed().size(), 2u);
}

TEST_F(MenuRoad, AWindowsMenusEndWithThePageThatSetThem) {
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  // The menu bar of "map_1" is set by main's page, so its life follows main's page, not the window
  // it sits on.
  ASSERT_EQ(call("set_as_window_menu", on(4, "Menu", {{"window", "map_1"}})), "ok: null");
  ASSERT_EQ(call("popup", m), "ok: null");
  ASSERT_TRUE(road.h.backend->window("map_1")->menu_bar.has_value());
  // Navigating the window that shows the bar keeps it.
  road.h.backend->navigate("map_1", std::string(app_origin) + "/next");
  EXPECT_TRUE(road.h.backend->window("map_1")->menu_bar.has_value()) << "another page of that window";
  // Navigating away from the page that set the menus removes both the other window's menu bar and
  // main's pop-up.
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  EXPECT_FALSE(road.h.backend->window("map_1")->menu_bar.has_value());
  EXPECT_FALSE(road.h.backend->choose_window_menu_item("main", "a")) << "the pop-up's choices go too";
}

TEST_F(MenuRoad, AWindowMenuBarShowsChangesAndPredefinedItemsActOnTheWindow) {
  // The bar will hold a, sub and copy, hence the three entries below.
  ASSERT_EQ(call("append", on(4, "Menu", {{"items", {{5, "Predefined"}}}})), "ok: null");
  ASSERT_EQ(call("set_as_window_menu", m), "ok: null");
  const auto* main = road.h.backend->window("main");
  ASSERT_TRUE(main->menu_bar.has_value());
  ASSERT_EQ(main->menu_bar->size(), 3u);
  // The "Ctrl+A" accelerator given in SetUp shows up in the bar with key "a".
  EXPECT_EQ(find_entry_by_id(*main->menu_bar, "a")->accelerator->key, "a");
  // Edits made after the bar is set show up in it at once.
  ASSERT_EQ(call("set_text", on(1, "MenuItem", {{"text", "Renamed"}})), "ok: null");
  EXPECT_EQ(find_entry_by_id(*main->menu_bar, "a")->text, "Renamed");
  ASSERT_EQ(call("set_enabled", on(1, "MenuItem", {{"enabled", false}})), "ok: null");
  EXPECT_FALSE(road.h.backend->choose_window_menu_item("main", "a")) << "a disabled item cannot be chosen";
  // Choosing the Check in the bar flips it to checked.
  ASSERT_TRUE(road.h.backend->choose_window_menu_item("main", "c"));
  EXPECT_TRUE(find_entry_by_id(*main->menu_bar, "c")->checked);
  // Choosing a Predefined Copy acts on the window, which records the edit.
  ASSERT_TRUE(road.h.backend->choose_window_menu_item("main", "copy"));
  EXPECT_THAT(main->edits, ElementsAre(PredefinedItem::Copy));
}

}  // namespace
}  // namespace fw::testing
