// A tray icon's menu of the framework's menu nodes on the headless backend: what choosing each kind
// of entry does, and a change showing in the menu the backend holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fw/tray.hpp"
#include "headless_app.hpp"

namespace fw::testing {
namespace {

using ::testing::ElementsAre;

// A function-local static shared by every test in the suite, so SetUp clears it before each one.
std::vector<std::string>& heard() {
  static std::vector<std::string> events;
  return events;
}

// The prefix tells which handler a click reached: "tray <id>" here and "own <id>" below.
void tray_handler(AppHandle&, const MenuEvent& event) { heard().push_back("tray " + event.id); }
void own_handler(AppHandle&, const MenuEvent& event) { heard().push_back("own " + event.id); }

// The id is also used as the text, so an entry can be found by id in the menu the backend shows.
std::shared_ptr<MenuNode> made(MenuKind kind, std::string id, MenuHandler handler = {},
                               PredefinedItem predefined = PredefinedItem::Separator) {
  MenuNode::Options options;
  options.id = id;
  options.text = id;
  options.handler = handler;
  options.predefined = predefined;
  return *MenuNode::make(kind, std::move(options));
}

// Root holds a plain item, an item with its own handler, a submenu holding a check item, and a
// predefined Quit. The first failing append or build ends the setup with its error.
Result<void> tray_with_every_kind(AppHandle& app) {
  auto root = made(MenuKind::Menu, "root");
  auto more = made(MenuKind::Submenu, "more");
  if (auto ok = more->append({made(MenuKind::Check, "check")}); !ok) return ok;
  if (auto ok = root->append({made(MenuKind::Item, "plain"), made(MenuKind::Item, "own", &own_handler), more,
                              made(MenuKind::Predefined, "quit", {}, PredefinedItem::Quit)});
      !ok)
    return ok;
  // The builder's error is passed on as the setup's own failure.
  if (auto built = TrayIconBuilder().menu(Menu{root}).on_menu_event(&tray_handler).build(app); !built)
    return std::unexpected(built.error());
  return {};
}

class TrayMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    heard().clear();
    // The setup callback runs on start, so the tray only exists after it.
    h.start();
    ASSERT_EQ(h.backend->trays().size(), 1u);
  }
  // Reads the backend's current snapshot each time, so a change after a click shows up.
  const MenuSnapshot& shown() const { return h.backend->trays()[0]->config.menu; }
  // Each test gets a fresh app whose setup builds the tray.
  HeadlessApp h{make_context(), [](Builder& builder) { builder.setup(&tray_with_every_kind); }};
};

// The plain item has no handler, so the tray's handler hears it. The own item reaches only its own
// handler and not the tray's as well.
TEST_F(TrayMenu, AnItemCallsItsOwnHandlerOrElseTheTrays) {
  h.backend->click_menu_item("plain");
  h.backend->click_menu_item("own");
  EXPECT_THAT(heard(), ElementsAre("tray plain", "own own"));
}

TEST_F(TrayMenu, ACheckItemFlipsAndTheTrayShowsIt) {
  ASSERT_FALSE(find_entry_by_id(shown(), "check")->checked);
  h.backend->click_menu_item("check");
  EXPECT_TRUE(find_entry_by_id(shown(), "check")->checked);
  h.backend->click_menu_item("check");
  EXPECT_FALSE(find_entry_by_id(shown(), "check")->checked);
  // The check item has no handler of its own, so both clicks reach the tray's handler.
  EXPECT_THAT(heard(), ElementsAre("tray check", "tray check"));
}

TEST_F(TrayMenu, PredefinedQuitEndsTheLoopWith0WithoutAHandler) {
  h.backend->click_menu_item("quit");
  // The quit is queued by the click, so the drain lets the loop end before the exit code is read.
  h.backend->drain();
  EXPECT_EQ(h.backend->exit_code(), 0);
  EXPECT_TRUE(heard().empty());
}

}  // namespace
}  // namespace fw::testing
