// The `tray` module on the headless backend: what each command answers, what the icons show, how
// long a page's icons live, and where their pictures may be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fw/image.hpp"
#include "fw/menu.hpp"
#include "fw/tray.hpp"
#include "fw/tray_registry.hpp"
#include "fw/window.hpp"
#include "fw/wire.hpp"
#include "module_road.hpp"

namespace fw::testing {
namespace {

namespace fs = std::filesystem;

// A runtime folder of the test's own, which the application's resolver names.
struct TempRuntime {
  // Makes a folder of its own from mkdtemp's template, then a "test.app" folder inside it with
  // owner-only permissions, since tray icon folders are checked to lie inside this program folder
  // and to be unwritable by other users.
  TempRuntime() {
    std::string pattern = (fs::temp_directory_path() / "tray-test-XXXXXX").string();
    // mkdtemp replaces the X's in pattern's own buffer, so data() is passed and the result is
    // copied into folder.
    folder = ::mkdtemp(pattern.data());
    program = folder + "/test.app";
    fs::create_directory(program);
    // replace sets exactly rwx for the owner, whatever the process's umask allowed when the folder
    // was made.
    fs::permissions(program, fs::perms::owner_all, fs::perm_options::replace);
  }
  // Removes the folder and everything the tests wrote into it, links included.
  ~TempRuntime() { fs::remove_all(folder); }
  // The resolver names only RUNTIME; the program's runtime folder then comes out as `program`,
  // which NewShowsTheOptionsAndTheSettersChangeThem checks as the default icon folder.
  [[nodiscard]] PathResolver paths() const { return PathResolver({{"RUNTIME", folder}}); }
  std::string folder;
  std::string program;  // the program's runtime folder
};

// "plugin:maker|make" makes a resource for the calling page: a 2 x 1 image whose first byte is `first`;
// with `menu`, a Menu of items with those ids (the page's `handler` theirs, when given); with `item`,
// a lone item.
class Maker final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "maker"; }
  // Chooses what to make by which argument is present: "menu" first, then "item", and otherwise an
  // image.
  bool handle(Invoke& call) override {
    const PageRef page{call.webview(), call.page()};
    std::shared_ptr<Resource> made;
    if (const Json* ids = call.find_arg("menu")) {
      auto menu = *MenuNode::make(MenuKind::Menu, {});
      // Each id becomes both the item's id and its text, so a menu click reports the same id that
      // the page gave.
      for (const auto& id : *ids) {
        MenuNode::Options options;
        options.id = id.get<std::string>();
        options.text = id.get<std::string>();
        // With "handler", every item gets a PageMenuHandler for this page and that number, so a
        // click pushes to this page under that number; without it the items call no page at all.
        if (const Json* handler = call.find_arg("handler"))
          options.handler = PageMenuHandler{page, handler->get<std::uint64_t>()};
        (void)menu->append({*MenuNode::make(MenuKind::Item, std::move(options))});
      }
      made = menu;
    } else if (const Json* item = call.find_arg("item")) {
      MenuNode::Options options;
      options.id = item->get<std::string>();
      made = *MenuNode::make(MenuKind::Item, std::move(options));
    } else {
      // "first" defaults to 7 and is cut to its low 8 bits. The image is 2 x 1 RGBA, so its 8
      // bytes are two pixels of four channels each; tests read pixels[0] to tell images apart.
      const auto first =
          static_cast<std::uint8_t>(call.find_arg("first") ? call.find_arg("first")->get<int>() : 7);
      made = std::make_shared<Image>(*Image::from_rgba({first, 2, 3, 4, 5, 6, 7, 8}, 2, 1));
    }
    // Registered under the calling page like any other resource, so a page at its bound gets a
    // rejection instead.
    auto rid = call.app().resources().add(page, std::move(made));
    if (rid)
      call.resolve(*rid);
    else
      call.reject(rid.error().display());
    return true;
  }
};

std::vector<std::unique_ptr<Plugin>> image_maker() {
  std::vector<std::unique_ptr<Plugin>> plugins;
  plugins.push_back(std::make_unique<Maker>());
  return plugins;
}

// runtime is declared before road, so its folder exists and paths() is valid when the road is
// built, and the road is destroyed before the folder is removed. The class is mixed with
// ::testing::Test or TestWithParam below.
class TrayFixture {
 protected:
  std::string tray(const std::string& command, const Json& args, const std::string& window = "main") {
    return road.call("plugin:tray|" + command, args, window);
  }
  // The live icons as the backend shows them, in the order they were made.
  std::vector<const TrayConfig*> shown() const {
    std::vector<const TrayConfig*> configs;
    // Reads the backend's live tray states at the moment of the call; tests call shown() again
    // after each action instead of keeping an earlier result.
    for (const auto* state : road.h.backend->trays()) configs.push_back(&state->config);
    return configs;
  }
  // EXPECT, not ASSERT, reports a wrong count and goes on; at(0) then throws if no icon is shown
  // at all.
  const TrayConfig& only() const {
    auto all = shown();
    EXPECT_EQ(all.size(), 1u);
    return *all.at(0);
  }

  TempRuntime runtime;
  ModuleRoad road{image_maker(), runtime.paths()};
};

// ---- a table of answers -------------------------------------------------------------------------

// Each row runs after the page made one icon, id "t", resource id 1.
class TrayCases : public TrayFixture, public ::testing::TestWithParam<ModuleCase> {};

// Every row first makes icon "t" from main; it is the page's first resource, so rows send rid 1
// for the tray and other numbers for ids that are not open. A new icon is answered as [rid, id].
TEST_P(TrayCases, Answer) {
  ASSERT_EQ(tray("new", {{"options", {{"id", "t"}}}}), R"(ok: [1,"t"])");
  const auto& c = GetParam();
  const auto answer = tray(c.command, c.args);
  EXPECT_TRUE(answers(answer, c.answer)) << answer << "\nwanted: " << c.answer;
}

// One byte over the tooltip bound of 1024.
const std::string long_text(1025, 'x');

// A default id is "tray-" plus the icon's number among icons made, so after "t" it is "tray-2".
// get_by_id answers a fresh rid (2) for a known icon and null for an unknown one, and "T" is not
// "t". rid 1 is the tray itself, so the rows using it as an icon or menu show a resource of the
// wrong kind being refused. get_menu is refused before the module runs, since the grant has no
// such key.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayCases,
    ::testing::Values(
        ModuleCase{"new_without_options", "new", Json::object(), R"(ok: [2,"tray-2"])"},
        ModuleCase{"new_with_null_options",
                   "new",
                   {{"options", nullptr}, {"handler", nullptr}},
                   R"(ok: [2,"tray-2"])"},
        ModuleCase{"new_with_an_id", "new", {{"options", {{"id", "lap timer"}}}}, R"(ok: [2,"lap timer"])"},
        ModuleCase{"new_with_an_id_in_use",
                   "new",
                   {{"options", {{"id", "t"}}}},
                   "err: a tray icon with id `t` already exists"},
        ModuleCase{"new_with_an_empty_id",
                   "new",
                   {{"options", {{"id", ""}}}},
                   "err: a tray icon's id is 1 to 128 bytes long"},
        ModuleCase{"new_with_a_long_id",
                   "new",
                   {{"options", {{"id", std::string(129, 'i')}}}},
                   "err: a tray icon's id is 1 to 128 bytes long"},
        ModuleCase{"new_options_a_list",
                   "new",
                   {{"options", {1, 2}}},
                   "err: invalid args `options` for command `new`: invalid type: array, expected an object"},
        ModuleCase{"new_tooltip_a_number",
                   "new",
                   {{"options", {{"tooltip", 4}}}},
                   "err: invalid args `options` for command `new`: `tooltip`: invalid type: number, expected "
                   "a string"},
        ModuleCase{
            "new_visible_a_text",
            "new",
            {{"options", {{"visible", "yes"}}}},
            "err: invalid args `options` for command `new`: `visible`: invalid type: string, expected a "
            "boolean"},
        ModuleCase{"new_template_flag_a_number",
                   "new",
                   {{"options", {{"iconAsTemplate", 1}}}},
                   "err: invalid args `options` for command `new`: `iconAsTemplate`: invalid type: number, "
                   "expected a boolean"},
        ModuleCase{"new_tooltip_too_long",
                   "new",
                   {{"options", {{"tooltip", long_text}}}},
                   "err: a tray icon's tooltip is at most 1024 bytes long, not 1025"},
        ModuleCase{"new_title_too_long",
                   "new",
                   {{"options", {{"title", std::string(257, 't')}}}},
                   "err: a tray icon's title is at most 256 bytes long, not 257"},
        ModuleCase{"new_icon_not_open", "new", {{"icon", 9}}, "err: resource id 9 is not open"},
        ModuleCase{"new_icon_not_an_image",
                   "new",
                   {{"icon", 1}},
                   "err: invalid args `icon` for command `new`: the resource is not an image"},
        ModuleCase{"new_handler_negative",
                   "new",
                   {{"handler", -2}},
                   "err: invalid args `handler` for command `new`: expected a whole number from 0 to "
                   "9007199254740991, found -2"},
        ModuleCase{"new_temp_dir_relative",
                   "new",
                   {{"options", {{"tempDirPath", "icons"}}}},
                   "err: the folder `icons` is not an absolute path"},
        ModuleCase{"get_by_id", "get_by_id", {{"id", "t"}}, "ok: 2"},
        ModuleCase{"get_by_id_unknown", "get_by_id", {{"id", "T"}}, "ok: null"},
        ModuleCase{
            "get_by_id_missing", "get_by_id", Json::object(),
            "err: invalid args `id` for command `get_by_id`: command get_by_id missing required key id"},
        ModuleCase{"remove_by_id", "remove_by_id", {{"id", "t"}}, "ok: null"},
        ModuleCase{
            "remove_by_id_unknown", "remove_by_id", {{"id", "x"}}, "err: there is no tray icon with id `x`"},
        ModuleCase{"set_tooltip", "set_tooltip", {{"rid", 1}, {"value", "Laps"}}, "ok: null"},
        ModuleCase{"set_tooltip_null", "set_tooltip", {{"rid", 1}, {"value", nullptr}}, "ok: null"},
        ModuleCase{"set_tooltip_too_long",
                   "set_tooltip",
                   {{"rid", 1}, {"value", long_text}},
                   "err: a tray icon's tooltip is at most 1024 bytes long, not 1025"},
        ModuleCase{"set_title_a_list",
                   "set_title",
                   {{"rid", 1}, {"value", Json::array()}},
                   "err: invalid args `value` for command `set_title`: "},
        ModuleCase{"set_tooltip_rid_not_open",
                   "set_tooltip",
                   {{"rid", 5}, {"value", "x"}},
                   "err: resource id 5 is not open"},
        ModuleCase{"set_tooltip_rid_missing",
                   "set_tooltip",
                   {{"value", "x"}},
                   "err: invalid args `rid` for command `set_tooltip`: command set_tooltip missing required "
                   "key rid"},
        ModuleCase{"set_visible", "set_visible", {{"rid", 1}, {"value", false}}, "ok: null"},
        ModuleCase{"set_visible_a_text",
                   "set_visible",
                   {{"rid", 1}, {"value", "no"}},
                   "err: invalid args `value` for command `set_visible`: "},
        ModuleCase{
            "set_visible_missing",
            "set_visible",
            {{"rid", 1}},
            "err: invalid args `value` for command `set_visible`: command set_visible missing required key "
            "value"},
        ModuleCase{"set_show_menu_on_left_click",
                   "set_show_menu_on_left_click",
                   {{"rid", 1}, {"value", false}},
                   "ok: null"},
        ModuleCase{"set_icon_null", "set_icon", {{"rid", 1}, {"value", nullptr}}, "ok: null"},
        ModuleCase{
            "set_icon_not_open", "set_icon", {{"rid", 1}, {"value", 3}}, "err: resource id 3 is not open"},
        ModuleCase{"set_icon_of_no_tray",
                   "set_icon",
                   {{"rid", 7}, {"value", nullptr}},
                   "err: resource id 7 is not open"},
        ModuleCase{"set_menu_null", "set_menu", {{"rid", 1}, {"value", nullptr}}, "ok: null"},
        ModuleCase{"set_menu_not_a_node",
                   "set_menu",
                   {{"rid", 1}, {"value", 1}},
                   "err: invalid args `value` for command `set_menu`: expected a menu as [rid, kind]"},
        ModuleCase{"set_menu_not_open",
                   "set_menu",
                   {{"rid", 1}, {"value", {8, "Menu"}}},
                   "err: resource id 8 is not open"},
        ModuleCase{
            "set_menu_a_tray",
            "set_menu",
            {{"rid", 1}, {"value", {1, "Menu"}}},
            "err: invalid args `value` for command `set_menu`: the resource is not a Menu or a Submenu"},
        ModuleCase{"new_menu_a_tray",
                   "new",
                   {{"options", {{"menu", {1, "Menu"}}}}},
                   "err: invalid args `options` for command `new`: the resource is not a Menu or a Submenu"},
        ModuleCase{"set_icon_as_template", "set_icon_as_template", {{"rid", 1}, {"value", true}}, "ok: null"},
        ModuleCase{"set_icon_as_template_a_text",
                   "set_icon_as_template",
                   {{"rid", 1}, {"value", "yes"}},
                   "err: invalid args `value` for command `set_icon_as_template`: "},
        ModuleCase{"set_icon_with_as_template",
                   "set_icon_with_as_template",
                   {{"rid", 1}, {"icon", nullptr}, {"asTemplate", true}},
                   "ok: null"},
        ModuleCase{"set_icon_with_as_template_no_flag",
                   "set_icon_with_as_template",
                   {{"rid", 1}, {"icon", nullptr}},
                   "err: invalid args `asTemplate` for command `set_icon_with_as_template`: command "
                   "set_icon_with_as_template missing required key asTemplate"},
        ModuleCase{"set_temp_dir_path_relative",
                   "set_temp_dir_path",
                   {{"rid", 1}, {"value", "./x"}},
                   "err: the folder `./x` is not an absolute path"},
        ModuleCase{
            "set_temp_dir_path_null", "set_temp_dir_path", {{"rid", 1}, {"value", nullptr}}, "ok: null"},
        ModuleCase{"unknown_command",
                   "get_menu",
                   {{"rid", 1}},
                   "err: Command plugin:tray|get_menu not allowed by ACL"}),
    case_name);

// ---- what the icons show -------------------------------------------------------------------------

class Tray : public TrayFixture, public ::testing::Test {};

TEST_F(Tray, NewShowsTheOptionsAndTheSettersChangeThem) {
  // The image with first byte 9 is rid 1, so the tray made next is rid 2.
  ASSERT_EQ(road.call("plugin:maker|make", {{"first", 9}}), "ok: 1");
  ASSERT_EQ(tray("new", {{"options",
                          {{"id", "laps"},
                           {"tooltip", "Lap times"},
                           {"title", "P3"},
                           {"visible", false},
                           {"menuOnLeftClick", false}}},
                         {"icon", 1}}),
            R"(ok: [2,"laps"])");
  {
    const TrayConfig& icon = only();
    EXPECT_EQ(icon.id, "laps");
    ASSERT_TRUE(icon.icon);
    EXPECT_EQ(icon.icon->width, 2u);
    EXPECT_EQ(icon.icon->pixels[0], 9);
    EXPECT_EQ(icon.tooltip, "Lap times");
    EXPECT_EQ(icon.title, "P3");
    EXPECT_FALSE(icon.visible);
    EXPECT_FALSE(icon.menu_on_left_click);
    EXPECT_EQ(icon.icon_folder, runtime.program) << "the program's runtime folder by default";
  }
  // The second icon is the second made, hence the default "tray-2", and rid 3; both names of the
  // left-click flag are sent, with opposite values.
  EXPECT_EQ(tray("new", {{"options", {{"showMenuOnLeftClick", false}, {"menuOnLeftClick", true}}}}),
            R"(ok: [3,"tray-2"])");
  EXPECT_FALSE(shown().at(1)->menu_on_left_click) << "the later name of the flag wins";

  // The image with first byte 11 is rid 4, which set_icon_with_as_template below puts on the first
  // icon.
  ASSERT_EQ(road.call("plugin:maker|make", {{"first", 11}}), "ok: 4");
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"set_tooltip", {{"value", nullptr}}},
           {"set_title", {{"value", "P1"}}},
           {"set_visible", {{"value", true}}},
           {"set_show_menu_on_left_click", {{"value", true}}},
           {"set_icon_as_template", {{"value", true}}},
           {"set_icon_with_as_template", {{"icon", 4}, {"asTemplate", true}}}}) {
    // The pair's args are const, so each call gets a copy with "rid" 2, the first icon, added.
    Json call = args;
    call["rid"] = 2;
    ASSERT_EQ(tray(command, call), "ok: null") << command;
  }
  // at(0) is "laps", shown in the order made; a null tooltip clears it to nullopt rather than to
  // an empty text.
  const TrayConfig& icon = *shown().at(0);
  EXPECT_EQ(icon.tooltip, std::nullopt);
  EXPECT_EQ(icon.title, "P1");
  EXPECT_TRUE(icon.visible);
  EXPECT_TRUE(icon.menu_on_left_click);
  ASSERT_TRUE(icon.icon);
  EXPECT_EQ(icon.icon->pixels[0], 11) << "set_icon_with_as_template still sets the icon";
  // A null value removes the picture altogether.
  EXPECT_EQ(tray("set_icon", {{"rid", 2}, {"value", nullptr}}), "ok: null");
  EXPECT_FALSE(shown().at(0)->icon);
}

TEST_F(Tray, AnIconKeepsItsPictureAfterThePageClosesTheImage) {
  // The image is rid 1 and the tray rid 2; the tray is the first icon made, hence "tray-1".
  ASSERT_EQ(road.call("plugin:maker|make", {{"first", 42}}), "ok: 1");
  ASSERT_EQ(tray("new", {{"icon", 1}}), R"(ok: [2,"tray-1"])");
  // Closing the image's handle leaves the picture on the icon, which holds its own copy or
  // reference to the pixels.
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 1}}), "ok: null");
  ASSERT_TRUE(only().icon);
  EXPECT_EQ(only().icon->pixels[0], 42);
}

TEST_F(Tray, AFailedPictureLeavesTheIconAsItWas) {
  ASSERT_EQ(road.call("plugin:maker|make", {{"first", 1}}), "ok: 1");
  ASSERT_EQ(road.call("plugin:maker|make", {{"first", 2}}), "ok: 2");
  ASSERT_EQ(tray("new", {{"icon", 1}}), R"(ok: [3,"tray-1"])");
  // The backend's next icon update fails with this error, which reaches the page as "runtime
  // error: " plus the message.
  road.h.backend->fail_next_icon(Error{ErrorKind::Runtime, "disk full"});
  EXPECT_EQ(tray("set_icon", {{"rid", 3}, {"value", 2}}), "err: runtime error: disk full");
  ASSERT_TRUE(only().icon);
  EXPECT_EQ(only().icon->pixels[0], 1);
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 2}}), "ok: null");
  // Closing image 2, the one that failed to be shown, does not touch the picture still on the
  // icon.
  EXPECT_EQ(only().icon->pixels[0], 1);
}

TEST_F(Tray, AClickReachesTheHandlerOfThePageThatMadeTheIcon) {
  // Icon "a" sends its events to main's handler 17; icon "b" has none.
  ASSERT_EQ(tray("new", {{"options", {{"id", "a"}}}, {"handler", 17}}), R"(ok: [1,"a"])");
  ASSERT_EQ(tray("new", {{"options", {{"id", "b"}}}}), R"(ok: [2,"b"])");
  road.h.backend->click_tray("b");
  // A right click at 1850, 12 on an icon whose rectangle is 24 x 24 at 1840, 0.
  road.h.backend->click_tray("a", TrayClick{TrayClick::Button::Right, 1850, 12, {1840, 0, 24, 24}});
  // Only a's click may reach main, since b has no handler.
  const auto& pushes = road.h.backend->pushes("main");
  ASSERT_EQ(pushes.size(), 1u) << "an icon without a handler tells no page";
  const Json pushed = Json::parse(pushes[0]);
  EXPECT_EQ(pushed["id"], 17);
  // The push is JSON holding the handler id and a payload that is itself JSON text, hence the
  // second parse.
  const Json click = Json::parse(pushed["payload"].get<std::string>());
  EXPECT_EQ(click, Json::parse(R"({"id": "a", "type": "Click", "button": "Right", "buttonState": "Up",
    "position": {"type": "Physical", "x": 1850, "y": 12},
    "rect": {"position": {"type": "Physical", "x": 1840, "y": 0},
             "size": {"type": "Physical", "width": 24, "height": 24}}})"));
}

TEST_F(Tray, AnIconShowsAPagesMenuWhoseItemsCallThatPage) {
  // rid 1 is a Menu with items "lap" and "pit", both calling main's handler 5; rid 2 is a lone
  // item.
  ASSERT_EQ(road.call("plugin:maker|make", {{"menu", {"lap", "pit"}}, {"handler", 5}}), "ok: 1");
  ASSERT_EQ(road.call("plugin:maker|make", {{"item", "lone"}}), "ok: 2");
  ASSERT_EQ(tray("new", {{"options", {{"id", "t"}, {"menu", {1, "Menu"}}}}}), R"(ok: [3,"t"])");
  ASSERT_EQ(only().menu.size(), 2u);
  EXPECT_EQ(only().menu[1].id, "pit");
  // An item is refused as a tray menu even when the page calls it "MenuItem".
  EXPECT_EQ(tray("set_menu", {{"rid", 3}, {"value", {2, "MenuItem"}}}),
            "err: invalid args `value` for command `set_menu`: the resource is not a Menu or a Submenu");
  road.h.backend->click_menu_item("pit");
  const auto& pushes = road.h.backend->pushes("main");
  ASSERT_EQ(pushes.size(), 1u);
  // The payload is the clicked item's id written as JSON text, so "pit" arrives quoted.
  EXPECT_EQ(Json::parse(pushes[0]), Json::parse(R"({"id": 5, "payload": "\"pit\""})"));
  EXPECT_EQ(tray("set_menu", {{"rid", 3}, {"value", nullptr}}), "ok: null");
  // A null menu empties the shown menu.
  EXPECT_TRUE(only().menu.empty());
}

// ---- how long icons live -------------------------------------------------------------------------

TEST_F(Tray, APagesIconsGoWithThePageOrWhenItClosesThem) {
  // A second window gives a second page that can make icons of its own.
  ASSERT_TRUE(WindowBuilder(road.h.handle(), "map_1", WebviewUrl{}).build());
  ASSERT_EQ(tray("new", {{"options", {{"id", "mine"}}}}), R"(ok: [1,"mine"])");
  ASSERT_EQ(tray("new", {{"options", {{"id", "closed"}}}}), R"(ok: [2,"closed"])");
  // Resource ids are counted across pages, so map_1's icon gets 3.
  ASSERT_EQ(tray("new", {{"options", {{"id", "other"}}}}, "map_1"), R"(ok: [3,"other"])");
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 2}}), "ok: null");
  EXPECT_EQ(shown().size(), 2u) << "closing the handle that made an icon removes it";

  // A handle from get_by_id names the icon and owns nothing.
  ASSERT_EQ(tray("get_by_id", {{"id", "other"}}), "ok: 4");
  EXPECT_EQ(tray("set_title", {{"rid", 4}, {"value", "from main"}}), "ok: null");
  EXPECT_EQ(shown().at(1)->title, "from main");
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 4}}), "ok: null");
  EXPECT_EQ(shown().size(), 2u);

  // A second handle, rid 5, held by main for map_1's icon.
  ASSERT_EQ(tray("get_by_id", {{"id", "other"}}), "ok: 5");
  road.h.backend->navigate("map_1", std::string(app_origin) + "/next");
  ASSERT_EQ(shown().size(), 1u) << "the icon went with the page that made it";
  EXPECT_EQ(shown().at(0)->id, "mine");
  // rid 5 is still open in main, but the icon it names went with map_1's page.
  EXPECT_EQ(tray("set_title", {{"rid", 5}, {"value", "x"}}), "err: the tray icon was removed");

  // Closing main and draining ends "mine", the last icon left.
  road.h.backend->close_window("main");
  road.h.backend->drain();
  EXPECT_TRUE(shown().empty());
}

TEST_F(Tray, RemoveByIdEndsAnIconAndItsIdCanBeUsedAgain) {
  ASSERT_EQ(tray("new", {{"options", {{"id", "t"}}}}), R"(ok: [1,"t"])");
  ASSERT_EQ(tray("remove_by_id", {{"id", "t"}}), "ok: null");
  EXPECT_TRUE(shown().empty());
  // rid 1 stays open after the removal but names an icon that is gone.
  EXPECT_EQ(tray("set_tooltip", {{"rid", 1}, {"value", "x"}}), "err: the tray icon was removed");
  EXPECT_EQ(tray("remove_by_id", {{"id", "t"}}), "err: there is no tray icon with id `t`");
  // A new icon may take the freed id "t"; it is rid 2.
  ASSERT_EQ(tray("new", {{"options", {{"id", "t"}}}}), R"(ok: [2,"t"])");
  // Closing the old rid 1 leaves the new "t" shown, since a handle names one icon and not its id.
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 1}}), "ok: null");
  EXPECT_EQ(shown().size(), 1u) << "the old handle does not end the new icon";
}

TEST_F(Tray, APageAtItsBoundMakesNoIcon) {
  // Starts at 1, so 1023 images fill all but one slot, and the tray takes rid 1024.
  for (std::size_t i = 1; i < ResourceTable::max_per_page; ++i)
    ASSERT_EQ(road.call("plugin:maker|make", {}), "ok: " + std::to_string(i));
  ASSERT_EQ(tray("new", Json::object()), R"(ok: [1024,"tray-1"])");
  EXPECT_EQ(tray("new", Json::object()), "err: a page can hold at most 1024 resources");
  // get_by_id needs a slot for its handle too, so it is refused even though "tray-1" exists.
  EXPECT_EQ(tray("get_by_id", {{"id", "tray-1"}}), "err: a page can hold at most 1024 resources");
  // Neither refused call made a second icon.
  EXPECT_EQ(shown().size(), 1u);
}

// on_menu_event takes a plain function, which can capture nothing, so the count and last id live
// at namespace scope; tests reset menu_events before counting.
int menu_events = 0;
std::string last_item;
void count_menu_event(AppHandle&, const MenuEvent& event) {
  ++menu_events;
  last_item = event.id;
}

TEST_F(Tray, TheProgramsOwnIconStaysWithItsIdAndHandlerUntilAPageRemovesIt) {
  auto quit = MenuItem::with_id(road.h.handle(), "quit", "Quit", true, std::nullopt);
  auto menu = Menu::with_items(road.h.handle(), {&*quit});
  // The program's icon is made in C++ without an id, so it is "tray-1", and it holds no resource
  // id; the page's icon made next is rid 1.
  auto own =
      TrayIconBuilder().tooltip("Own").menu(*menu).on_menu_event(&count_menu_event).build(road.h.handle());
  ASSERT_TRUE(own);
  ASSERT_EQ(own->id(), "tray-1");
  ASSERT_EQ(tray("new", {{"options", {{"id", "page"}}}}), R"(ok: [1,"page"])");

  // The page gets rid 2 naming the program's icon, and may change it.
  ASSERT_EQ(tray("get_by_id", {{"id", "tray-1"}}), "ok: 2");
  ASSERT_EQ(tray("set_tooltip", {{"rid", 2}, {"value", "Changed by the page"}}), "ok: null");
  // at(0) is the program's icon, made first.
  EXPECT_EQ(shown().at(0)->tooltip, "Changed by the page");
  menu_events = 0;
  road.h.backend->click_menu_item("quit");
  // The program's own item reaches the program's handler.
  EXPECT_EQ(menu_events, 1);
  EXPECT_EQ(last_item, "quit");

  // Navigating ends the page's icon "page"; the program's icon stays with its id and its handler.
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  ASSERT_EQ(shown().size(), 1u) << "the page's icon went, the program's stays";
  EXPECT_EQ(shown().at(0)->id, "tray-1");
  road.h.backend->click_menu_item("quit");
  EXPECT_EQ(menu_events, 2);

  // A page may still remove the program's icon by id.
  ASSERT_EQ(tray("remove_by_id", {{"id", "tray-1"}}), "ok: null");
  EXPECT_TRUE(shown().empty());
}

TEST_F(Tray, APagesMenuOnTheProgramsIconCallsThePageAloneAndGoesWithIt) {
  auto quit = MenuItem::with_id(road.h.handle(), "quit", "Quit", true, std::nullopt);
  auto menu = Menu::with_items(road.h.handle(), {&*quit});
  ASSERT_TRUE(TrayIconBuilder().menu(*menu).on_menu_event(&count_menu_event).build(road.h.handle()));
  // The page's "quit" has no handler: the program's handler is for the program's own items only.
  ASSERT_EQ(road.call("plugin:maker|make", {{"menu", {"quit"}}}), "ok: 1");
  ASSERT_EQ(road.call("plugin:maker|make", {{"menu", {"lap"}}, {"handler", 6}}), "ok: 2");
  // rid 3 names the program's icon "tray-1".
  ASSERT_EQ(tray("get_by_id", {{"id", "tray-1"}}), "ok: 3");
  ASSERT_EQ(tray("set_menu", {{"rid", 3}, {"value", {1, "Menu"}}}), "ok: null");
  menu_events = 0;
  road.h.backend->click_menu_item("quit");
  EXPECT_EQ(menu_events, 0);
  // The click reached neither the program's handler nor anything that set an exit code.
  EXPECT_EQ(road.h.backend->exit_code(), std::nullopt);

  ASSERT_EQ(tray("set_menu", {{"rid", 3}, {"value", {2, "Menu"}}}), "ok: null");
  road.h.backend->click_menu_item("lap");
  ASSERT_EQ(road.h.backend->pushes("main").size(), 1u);
  // Closing the shown menu's handle also takes it off the icon.
  ASSERT_EQ(road.call("plugin:resources|close", {{"rid", 2}}), "ok: null");
  EXPECT_TRUE(only().menu.empty()) << "a menu that the page closed is shown no more";

  // The page's first menu goes back on the program's icon before the page navigates away.
  ASSERT_EQ(tray("set_menu", {{"rid", 3}, {"value", {1, "Menu"}}}), "ok: null");
  road.h.backend->navigate("main", std::string(app_origin) + "/next");
  ASSERT_EQ(shown().size(), 1u) << "the program's icon stays";
  EXPECT_TRUE(only().menu.empty()) << "the page's menu went with the page";
}

// ---- where the pictures go -----------------------------------------------------------------------

TEST_F(Tray, TheIconFolderIsInsideTheRuntimeFolderAndTheUsersOwn) {
  // The icon "t" is rid 1, and each set() below changes its icon folder.
  ASSERT_EQ(tray("new", {{"options", {{"id", "t"}}}}), R"(ok: [1,"t"])");
  const std::string inside = runtime.program + "/icons";
  fs::create_directory(inside);
  // An owner-only folder inside the program folder: the one case that must be accepted.
  fs::permissions(inside, fs::perms::owner_all, fs::perm_options::replace);
  const std::string open_to_all = runtime.program + "/shared";
  fs::create_directory(open_to_all);
  // perms::all includes write for the group and others, which is refused.
  fs::permissions(open_to_all, fs::perms::all, fs::perm_options::replace);
  const std::string link_out = runtime.program + "/out";
  // Its name lies inside the program folder, but the link leads out to the system's temporary
  // folder.
  fs::create_directory_symlink(fs::temp_directory_path(), link_out);
  const std::string file = runtime.program + "/file";
  { std::ofstream(file) << "x"; }

  auto set = [&](const Json& path) { return tray("set_temp_dir_path", {{"rid", 1}, {"value", path}}); };
  // A trailing slash is accepted, and the folder is stored without it.
  EXPECT_EQ(set(inside + "/"), "ok: null");
  EXPECT_EQ(only().icon_folder, inside);
  EXPECT_EQ(set(open_to_all), "err: the folder `" + open_to_all + "` may be written by other users");
  // The check follows the link to where it leads, not to where its name lies.
  EXPECT_EQ(set(link_out), "err: the folder `" + link_out + "` is not inside the program's runtime folder `" +
                               runtime.program + "`");
  // The text starts with the accepted folder, but "../../" leads out above the program folder; the
  // error quotes the path as it was sent.
  EXPECT_EQ(set(inside + "/../../"), "err: the folder `" + inside +
                                         "/../../` is not inside the program's runtime "
                                         "folder `" +
                                         runtime.program + "`");
  EXPECT_EQ(set(file), "err: the folder `" + file + "` is not a folder");
  // A missing folder is refused with the system's own message after the path.
  EXPECT_EQ(set(runtime.program + "/none"),
            "err: the folder `" + runtime.program + "/none` cannot be used: No such file or directory");
  EXPECT_EQ(only().icon_folder, inside) << "a refused folder changes nothing";
  // Null restores the default, the program's runtime folder.
  EXPECT_EQ(set(nullptr), "ok: null");
  EXPECT_EQ(only().icon_folder, runtime.program);
  // The same checks apply when an icon is made, and no icon is made when they fail.
  EXPECT_EQ(tray("new", {{"options", {{"tempDirPath", "/"}}}}),
            "err: the folder `/` is not inside the program's runtime folder `" + runtime.program + "`");
  EXPECT_EQ(shown().size(), 1u);
}

}  // namespace
}  // namespace fw::testing
