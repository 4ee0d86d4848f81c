/*
 * Checks the menu model. parse_accelerator is tried on good and bad texts, and MenuNode::make on
 * its id and option checks. The tests also cover which properties each kind accepts and the tree
 * edits with their order, errors and all-or-nothing behaviour. Further checks cover the bounds on
 * children, depth and total size, snapshots and lookups, activation toggling a check item, and a
 * child that outlives its container. Nodes are shared_ptrs, one node can sit in several places,
 * and each edit returns a Result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fw/menu.hpp"

namespace fw {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The id is set only when one is given, so an empty id leaves make to generate one. A failed make
// is reported with its message.
std::shared_ptr<MenuNode> node(MenuKind kind, std::string id = {}, MenuNode::Options options = {}) {
  if (!id.empty()) options.id = std::move(id);
  auto made = MenuNode::make(kind, std::move(options));
  EXPECT_TRUE(made.has_value()) << made.error().message;
  return *made;
}

// Only the direct children, in their order.
std::vector<std::string> ids(const MenuNode& container) {
  std::vector<std::string> out;
  for (const auto& child : container.children()) out.push_back(child->id());
  return out;
}

// --- accelerators ---

struct AcceleratorCase {
  const char* name;
  const char* text;
  // The flags come in the order CmdOrCtrl/Ctrl/Command, Shift, Alt/Option, Super, followed by the
  // key name. Letters come out lower case, and named keys come out as names such as "Page_Down",
  // "plus" or "comma".
  Accelerator expected;
};

class Accelerators : public ::testing::TestWithParam<AcceleratorCase> {};

TEST_P(Accelerators, ParseToModifiersAndKeysym) {
  auto parsed = parse_accelerator(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
  EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, Accelerators,
    ::testing::Values(AcceleratorCase{"cmd_or_ctrl_shift_letter", "CmdOrCtrl+Shift+N", {true, true, false, false, "n"}},
                      AcceleratorCase{"any_case", "ctrl+ALT+q", {true, false, true, false, "q"}},
                      AcceleratorCase{"bare_function_key", "F5", {false, false, false, false, "F5"}},
                      AcceleratorCase{"super_and_named_key", "Super+PageDown", {false, false, false, true, "Page_Down"}},
                      AcceleratorCase{"plus_as_the_key", "Ctrl++", {true, false, false, false, "plus"}},
                      AcceleratorCase{"code_names", "Option+KeyZ", {false, false, true, false, "z"}},
                      AcceleratorCase{"digit_code", "Command+Digit1", {true, false, false, false, "1"}},
                      AcceleratorCase{"punctuation", "Shift+,", {false, true, false, false, "comma"}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Menu, BadAcceleratorsAreClearErrors) {
  // The bad texts are empty text, a modifier with no key, an unknown key, an unknown modifier, a
  // key after "++", F25, a modifier alone, and two keys.
  for (const char* text : {"", "Ctrl+", "Ctrl+Foo", "Hyper+A", "Ctrl++A", "F25", "Shift", "Ctrl+A+B"}) {
    auto parsed = parse_accelerator(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_THAT(parsed.error().message, HasSubstr("is not valid")) << text;
  }
}

// --- making nodes, and their properties by kind ---

TEST(Menu, IdsAreGivenOrMadeUniqueAndKeysAreUnique) {
  // Generated ids differ, and so do the keys of any two nodes.
  auto a = node(MenuKind::Item);
  auto b = node(MenuKind::Item);
  auto c = node(MenuKind::Item, "given");
  EXPECT_NE(a->id(), b->id());
  EXPECT_EQ(c->id(), "given");
  EXPECT_NE(a->key(), b->key());
  MenuNode::Options empty_id, bad_accelerator, long_text, not_utf8, select_all;
  // Here an empty id is set explicitly, unlike in the node helper, and make refuses it.
  empty_id.id = "";
  bad_accelerator.accelerator = "Ctrl+Nope";
  long_text.text = std::string(MenuNode::max_text_bytes + 1, 'x');
  not_utf8.text = "\xff\xfe";
  select_all.predefined = PredefinedItem::SelectAll;
  for (const auto& options : {empty_id, bad_accelerator, long_text, not_utf8})
    EXPECT_FALSE(MenuNode::make(MenuKind::Item, options).has_value());
  // A predefined SelectAll with no text given gets "Select All".
  EXPECT_EQ(node(MenuKind::Predefined, "", select_all)->text(), "Select All");
}

struct PropertyCase {
  MenuKind kind;
  bool text, enabled, checked, accelerator, icon;
};

class Properties : public ::testing::TestWithParam<PropertyCase> {};

// Every setter is tried on every kind. After a refused setter the old value holds: enabled stays
// true, checked stays false, and the accelerator and icon stay empty. That is why enabled() is
// compared with !c.enabled.
TEST_P(Properties, SetOnlyWhatTheKindHasAndChangeNothingElse) {
  const auto& c = GetParam();
  auto n = node(c.kind);
  const std::string text_before = n->text();
  EXPECT_EQ(n->set_text("new").has_value(), c.text);
  EXPECT_EQ(n->text(), c.text ? "new" : text_before);
  EXPECT_EQ(n->set_enabled(false).has_value(), c.enabled);
  EXPECT_EQ(n->enabled(), !c.enabled);
  EXPECT_EQ(n->set_checked(true).has_value(), c.checked);
  EXPECT_EQ(n->checked(), c.checked);
  EXPECT_EQ(n->set_accelerator("Ctrl+K").has_value(), c.accelerator);
  EXPECT_EQ(n->accelerator().has_value(), c.accelerator);
  // A 1x1 image of four 255 bytes, one opaque RGBA pixel.
  auto image = std::make_shared<const Image>(*Image::from_rgba(std::vector<std::uint8_t>(4, 255), 1, 1));
  EXPECT_EQ(n->set_icon(image).has_value(), c.icon);
  EXPECT_EQ(n->icon() != nullptr, c.icon);
  if (c.accelerator) {
    EXPECT_FALSE(n->set_accelerator("Ctrl+Nope").has_value());
    // The bad accelerator is refused, and "k" from Ctrl+K stays.
    EXPECT_EQ(n->accelerator()->key, "k");  // a bad one leaves the old
    EXPECT_TRUE(n->set_accelerator(std::nullopt).has_value());
    EXPECT_FALSE(n->accelerator().has_value());
  }
}

// A Menu accepts none of these properties and a Predefined entry only text. A Submenu takes text,
// enabled and an icon, an Item text, enabled and an accelerator, and Check adds checked. Icon
// takes everything except checked.
INSTANTIATE_TEST_SUITE_P(Menu, Properties,
                         ::testing::Values(PropertyCase{MenuKind::Menu, false, false, false, false, false},
                                           PropertyCase{MenuKind::Submenu, true, true, false, false, true},
                                           PropertyCase{MenuKind::Item, true, true, false, true, false},
                                           PropertyCase{MenuKind::Check, true, true, true, true, false},
                                           PropertyCase{MenuKind::Icon, true, true, false, true, true},
                                           PropertyCase{MenuKind::Predefined, true, false, false, false, false}),
                         [](const auto& p) { return std::string(menu_kind_name(p.param.kind)); });

// --- the tree ---

class Tree : public ::testing::Test {
 public:
  // Each test gets new nodes, so no edit carries over from another test.
  std::shared_ptr<MenuNode> menu = node(MenuKind::Menu, "menu");
  std::shared_ptr<MenuNode> a = node(MenuKind::Item, "a");
  std::shared_ptr<MenuNode> b = node(MenuKind::Item, "b");
  std::shared_ptr<MenuNode> c = node(MenuKind::Check, "c");
  std::shared_ptr<MenuNode> sub = node(MenuKind::Submenu, "sub");
  std::shared_ptr<MenuNode> inner = node(MenuKind::Submenu, "inner");
};

// append gives a b, prepend gives c a b, and insert(1) gives c sub a b. Inserting at 4, equal to
// the size, appends "end". Removing a and then position 0, which returns c, leaves sub b end.
TEST_F(Tree, AppendPrependInsertAndRemoveKeepOrder) {
  ASSERT_TRUE(menu->append({a, b}));
  ASSERT_TRUE(menu->prepend({c}));
  ASSERT_TRUE(menu->insert(1, {sub}));
  EXPECT_THAT(ids(*menu), ElementsAre("c", "sub", "a", "b"));
  ASSERT_TRUE(menu->insert(4, {node(MenuKind::Item, "end")}));
  ASSERT_TRUE(menu->remove(*a));
  auto taken = menu->remove_at(0);
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)->id(), "c");
  EXPECT_THAT(ids(*menu), ElementsAre("sub", "b", "end"));
}

struct BadEdit {
  const char* name;
  std::function<Result<void>(Tree&)> edit;
  const char* error;
};

class BadEdits : public Tree, public ::testing::WithParamInterface<BadEdit> {};

// The tree starts as menu[a, sub[b, inner]]. Comparing snapshots shows that a refused edit left
// the whole tree as it was.
TEST_P(BadEdits, AreClearErrorsAndChangeNothing) {
  ASSERT_TRUE(menu->append({a, sub}));
  ASSERT_TRUE(sub->append({b, inner}));
  auto before = menu->snapshot();
  auto done = GetParam().edit(*this);
  ASSERT_FALSE(done.has_value());
  EXPECT_THAT(done.error().message, HasSubstr(GetParam().error));
  EXPECT_EQ(menu->snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, BadEdits,
    ::testing::Values(
        BadEdit{"insert_past_the_end", [](Tree& tree) { return tree.menu->insert(3, {tree.c}); }, "position 3 is out of range"},
        BadEdit{"remove_at_past_the_end", [](Tree& tree) -> Result<void> {
                  // The error from remove_at is passed on as the edit's result.
                  if (auto taken = tree.menu->remove_at(2); !taken) return std::unexpected(taken.error());
                  return {};
                },
                "position 2 is out of range"},
        BadEdit{"into_itself", [](Tree& tree) { return tree.sub->append({tree.sub}); }, "its own subtree"},
        // The good node first: all of them or none.
        BadEdit{"into_its_own_subtree", [](Tree& tree) { return tree.inner->append({tree.c, tree.sub}); }, "its own subtree"},
        BadEdit{"into_an_item", [](Tree& tree) { return tree.a->append({tree.c}); }, "a MenuItem cannot hold items"},
        BadEdit{"a_menu_as_a_child", [](Tree& tree) { return tree.sub->append({node(MenuKind::Menu)}); },
                "a Menu cannot be put into another menu"},
        BadEdit{"remove_a_stranger", [](Tree& tree) { return tree.menu->remove(*tree.c); }, "is not in this Menu"},
        BadEdit{"text_of_a_menu", [](Tree& tree) { return tree.menu->set_text("x"); }, "a Menu has no text"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Tree, BoundsOnChildrenDepthAndTreeSize) {
  std::vector<std::shared_ptr<MenuNode>> many;
  // 256 copies of the same node fill the menu, and the 257th entry is refused.
  for (std::size_t i = 0; i < MenuNode::max_children; ++i) many.push_back(a);  // a node may sit many times
  ASSERT_TRUE(menu->append(many));
  EXPECT_THAT(menu->append({b}).error().message, HasSubstr("at most 256 items"));

  // Nesting: each level is checked against what is above it too.
  auto top = node(MenuKind::Menu);
  // With top as level 1, this submenu and six more from the loop fill eight levels. A ninth
  // submenu is refused, but an item may still go into the last one.
  std::shared_ptr<MenuNode> last = node(MenuKind::Submenu);
  ASSERT_TRUE(top->append({last}));
  for (std::size_t level = 2; level < MenuNode::max_depth; ++level) {
    auto next = node(MenuKind::Submenu);
    ASSERT_TRUE(last->append({next})) << level;
    last = next;
  }
  EXPECT_THAT(last->append({node(MenuKind::Submenu)}).error().message, HasSubstr("nest at most 8"));
  EXPECT_TRUE(last->append({node(MenuKind::Item)}));

  // A shared submenu counts once per place: filling it fills every tree above it.
  auto shared = node(MenuKind::Submenu);
  auto root = node(MenuKind::Menu);
  // root holds the same submenu 16 times, so each item added to it counts 16 times.
  ASSERT_TRUE(root->append(std::vector<std::shared_ptr<MenuNode>>(16, shared)));
  std::vector<std::shared_ptr<MenuNode>> items(MenuNode::max_children, a);
  // 16 places × 256 = 4096 items beneath root, on top of the 16 submenu entries, so this is
  // refused and shared stays empty. 16 × 200 = 3200 fits.
  EXPECT_THAT(shared->append(items).error().message, HasSubstr("at most 4096 items in all"));
  EXPECT_TRUE(shared->children().empty());
  EXPECT_TRUE(shared->append(std::vector<std::shared_ptr<MenuNode>>(200, a)));
}

TEST_F(Tree, SnapshotFindAndActivation) {
  ASSERT_TRUE(menu->append({a, sub}));
  ASSERT_TRUE(sub->append({c}));
  ASSERT_TRUE(c->set_accelerator("Ctrl+Shift+C"));
  // The snapshot is a value tree: entry 1 is the submenu, holding the check entry.
  MenuSnapshot shown = menu->snapshot();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, MenuKind::Submenu);
  ASSERT_EQ(shown[1].children.size(), 1u);
  const MenuEntry* check = find_entry(shown, c->key());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->id, "c");
  EXPECT_EQ(check->accelerator->key, "c");
  // Looking up by key and by id returns the same entry in the snapshot.
  EXPECT_EQ(find_entry_by_id(shown, "c"), check);
  // find and find_key search the submenus as well and return the node itself, or nullptr when
  // nothing matches.
  EXPECT_EQ(menu->find("c"), c);
  EXPECT_EQ(menu->find_key(c->key()), c);
  EXPECT_EQ(menu->find("nothing"), nullptr);

  // Activating a Check node flips checked, so the earlier snapshot no longer equals a new one; a
  // second activation makes them equal again.
  c->activated();
  EXPECT_TRUE(c->checked());
  EXPECT_NE(menu->snapshot(), shown);  // a change shows in the next snapshot
  c->activated();
  EXPECT_EQ(menu->snapshot(), shown);
  a->activated();  // an item keeps no state
  EXPECT_EQ(menu->snapshot(), shown);
}

TEST_F(Tree, AChildOutlivesItsContainerAndForgetsIt) {
  ASSERT_TRUE(sub->append({a}));
  // Dropping the container leaves a alive, since the test still holds it.
  sub.reset();
  auto other = node(MenuKind::Submenu);
  // a's former container is gone, so it no longer counts toward any bound when a is placed
  // elsewhere.
  ASSERT_TRUE(other->append({a}));  // no stale container above it counts against the bounds
  EXPECT_TRUE(menu->append({other}));
}

}  // namespace
}  // namespace fw
