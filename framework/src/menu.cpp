/*
 * Builds menu trees from shared MenuNode objects, where one node may sit under several parents,
 * and checks every change against kind, text, count and depth limits. Each node gets a
 * process-wide unique key from an atomic counter and an id that defaults to that key in decimal.
 * An optional shared budget counts live nodes, rising in make and falling in the destructor.
 * Children are owned through shared_ptr, while parents_ holds raw back pointers that insert,
 * remove_at and the destructor keep in step. snapshot and entry copy a tree into plain MenuEntry
 * values, which find_entry and find_entry_by_id search by key or id.
 */
#include "fw/menu.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

namespace fw {
namespace {

// Maps each kind to its name in both directions; an unknown kind prints as "MenuItem".
constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::Submenu, "Submenu"},
    {MenuKind::Item, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
}};

struct PredefinedName {
  PredefinedItem item;
  std::string_view name;
  std::string_view text;
};
// name is the text used to look an item up; text is the default label, which is empty only for
// Separator.
constexpr std::array<PredefinedName, 18> predefined_names{{
    {PredefinedItem::Separator, "Separator", ""},
    {PredefinedItem::Copy, "Copy", "Copy"},
    {PredefinedItem::Cut, "Cut", "Cut"},
    {PredefinedItem::Paste, "Paste", "Paste"},
    {PredefinedItem::SelectAll, "SelectAll", "Select All"},
    {PredefinedItem::Undo, "Undo", "Undo"},
    {PredefinedItem::Redo, "Redo", "Redo"},
    {PredefinedItem::Minimize, "Minimize", "Minimize"},
    {PredefinedItem::Maximize, "Maximize", "Maximize"},
    {PredefinedItem::Fullscreen, "Fullscreen", "Toggle Full Screen"},
    {PredefinedItem::Hide, "Hide", "Hide"},
    {PredefinedItem::HideOthers, "HideOthers", "Hide Others"},
    {PredefinedItem::ShowAll, "ShowAll", "Show All"},
    {PredefinedItem::CloseWindow, "CloseWindow", "Close Window"},
    {PredefinedItem::Quit, "Quit", "Quit"},
    {PredefinedItem::About, "About", "About"},
    {PredefinedItem::Services, "Services", "Services"},
    {PredefinedItem::BringAllToFront, "BringAllToFront", "Bring All to Front"},
}};

// Pre-incremented in make, so the first key is 1, and atomic so nodes made on different threads
// never share a key.
std::atomic<std::uint64_t> last_key{0};

// The byte length is checked before the UTF-8 scan, so an oversized text is refused without being
// scanned.
Result<void> check_text(std::string_view text, std::string_view what) {
  if (text.size() > MenuNode::max_text_bytes)
    return fail(ErrorKind::Other, "a menu " + std::string(what) + " is at most " +
                                      std::to_string(MenuNode::max_text_bytes) + " bytes long");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return fail(ErrorKind::Other, "a menu " + std::string(what) + " must be UTF-8 text");
  return {};
}

std::string kind_text(MenuKind kind) { return std::string(menu_kind_name(kind)); }

}  // namespace

std::string_view menu_kind_name(MenuKind kind) {
  for (const auto& [k, name] : kind_names)
    if (k == kind) return name;
  return "MenuItem";
}

std::optional<MenuKind> menu_kind_named(std::string_view name) {
  for (const auto& [kind, n] : kind_names)
    if (n == name) return kind;
  return std::nullopt;
}

std::string_view predefined_item_name(PredefinedItem item) {
  for (const auto& entry : predefined_names)
    if (entry.item == item) return entry.name;
  // An unknown item is named "Separator".
  return "Separator";
}

std::optional<PredefinedItem> predefined_item_named(std::string_view name) {
  for (const auto& entry : predefined_names)
    if (entry.name == name) return entry.item;
  return std::nullopt;
}

std::string_view predefined_item_text(PredefinedItem item) {
  for (const auto& entry : predefined_names)
    if (entry.item == item) return entry.text;
  return "";
}

// --- MenuNode ---------------------------------------------------------------------------------

Result<std::shared_ptr<MenuNode>> MenuNode::make(MenuKind kind, Options options) {
  // The budget is checked before any key is taken but counted only at the end, so a node refused
  // by a later check never adds to live; a refused node does use up a key, though.
  if (options.budget && options.budget->live >= options.budget->limit)
    return fail(ErrorKind::Other, "a page can hold at most " + std::to_string(options.budget->limit) +
                                      " menu items at a time");
  std::shared_ptr<MenuNode> node(new MenuNode(++last_key, kind));
  if (options.id) {
    if (options.id->empty()) return fail(ErrorKind::Other, "a menu id cannot be empty");
    if (auto valid = check_text(*options.id, "id"); !valid) return std::unexpected(valid.error());
    node->id_ = std::move(*options.id);
  } else {
    // A node without an id uses its key, so key 7 gets the id "7".
    node->id_ = std::to_string(node->key_);
  }
  // A Predefined node starts with its item's default label; a text given in options replaces it
  // just below.
  if (kind == MenuKind::Predefined) {
    node->predefined_ = options.predefined;
    node->text_ = predefined_item_text(options.predefined);
    node->about_ = std::move(options.about);
  }
  // Text is ignored for a Menu; every other kind takes it after the same length and UTF-8 check as
  // set_text.
  if (options.text && kind != MenuKind::Menu) {
    if (auto valid = check_text(*options.text, "text"); !valid) return std::unexpected(valid.error());
    node->text_ = std::move(*options.text);
  }
  node->enabled_ = options.enabled;
  node->checked_ = kind == MenuKind::Check && options.checked;
  // An accelerator is parsed only for Item, Check and Icon; for other kinds it is ignored, not
  // refused.
  if (options.accelerator && (kind == MenuKind::Item || kind == MenuKind::Check || kind == MenuKind::Icon)) {
    auto accelerator = parse_accelerator(*options.accelerator);
    if (!accelerator) return std::unexpected(accelerator.error());
    node->accelerator_ = std::move(*accelerator);
  }
  if (kind == MenuKind::Icon || kind == MenuKind::Submenu) node->icon_ = std::move(options.icon);
  node->handler_ = options.handler;
  node->budget_ = std::move(options.budget);
  // Counted only once every check has passed; the destructor undoes this.
  if (node->budget_) ++node->budget_->live;
  return node;
}

// Takes this node out of each child's parents_ so no child keeps a dangling back pointer; a child
// held twice is visited twice and loses both entries.
MenuNode::~MenuNode() {
  if (budget_) --budget_->live;
  for (const auto& child : children_) {
    auto& parents = child->parents_;
    if (auto it = std::ranges::find(parents, this); it != parents.end()) parents.erase(it);
  }
}

Result<void> MenuNode::check_kind(bool allowed, std::string_view what) const {
  if (allowed) return {};
  // For example, set_checked on an Item fails with "a MenuItem has no checked state".
  return fail(ErrorKind::Other, "a " + kind_text(kind_) + " has no " + std::string(what));
}

Result<void> MenuNode::set_text(std::string text) {
  if (auto ok = check_kind(kind_ != MenuKind::Menu, "text"); !ok) return ok;
  if (auto valid = check_text(text, "text"); !valid) return valid;
  text_ = std::move(text);
  return {};
}

Result<void> MenuNode::set_enabled(bool enabled) {
  // Menu and Predefined nodes keep their enabled state as set at creation.
  if (auto ok = check_kind(kind_ != MenuKind::Menu && kind_ != MenuKind::Predefined, "enabled state"); !ok)
    return ok;
  enabled_ = enabled;
  return {};
}

Result<void> MenuNode::set_checked(bool checked) {
  if (auto ok = check_kind(kind_ == MenuKind::Check, "checked state"); !ok) return ok;
  checked_ = checked;
  return {};
}

Result<void> MenuNode::set_accelerator(std::optional<std::string_view> accelerator) {
  const bool has = kind_ == MenuKind::Item || kind_ == MenuKind::Check || kind_ == MenuKind::Icon;
  if (auto ok = check_kind(has, "accelerator"); !ok) return ok;
  if (!accelerator) {
    accelerator_.reset();
    return {};
  }
  auto parsed = parse_accelerator(*accelerator);
  if (!parsed) return std::unexpected(parsed.error());
  accelerator_ = std::move(*parsed);
  return {};
}

Result<void> MenuNode::set_icon(std::shared_ptr<const Image> icon) {
  if (auto ok = check_kind(kind_ == MenuKind::Icon || kind_ == MenuKind::Submenu, "icon"); !ok) return ok;
  icon_ = std::move(icon);
  return {};
}

// A leaf has height 0 and an empty container 1, so a Submenu holding an Item has height 2.
std::size_t MenuNode::height() const {
  if (!is_container()) return 0;
  std::size_t below = 0;
  for (const auto& child : children_) below = std::max(below, child->height());
  return below + 1;
}

// Follows every parent, so a node shared between trees reports its deepest path upward; this
// recursion visits each path separately.
std::size_t MenuNode::depth_above() const {
  std::size_t above = 0;
  for (const MenuNode* parent : parents_) above = std::max(above, parent->depth_above() + 1);
  return above;
}

// A shared node counts once for each place it appears, the same way the size check in insert
// counts it.
std::size_t MenuNode::tree_size() const {
  std::size_t size = 1;
  for (const auto& child : children_) size += child->tree_size();
  return size;
}

// Every check runs before children_ is touched, so a refused insert leaves the tree unchanged.
Result<void> MenuNode::insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& nodes) {
  if (!is_container()) return fail(ErrorKind::Other, "a " + kind_text(kind_) + " cannot hold items");
  if (position > children_.size())
    return fail(ErrorKind::Other, "position " + std::to_string(position) + " is out of range: the " +
                                      kind_text(kind_) + " has " + std::to_string(children_.size()) + " items");
  if (children_.size() + nodes.size() > max_children)
    return fail(ErrorKind::Other, "a " + kind_text(kind_) + " holds at most " + std::to_string(max_children) +
                                      " items");
  std::size_t added = 0;
  std::size_t tallest = 0;
  for (const auto& node : nodes) {
    if (!node) return fail(ErrorKind::Other, "a menu item is missing");
    if (node->kind_ == MenuKind::Menu) return fail(ErrorKind::Other, "a Menu cannot be put into another menu");
    // Refuses cycles: a node is refused if this container is the node itself or lies anywhere
    // below it.
    if (node->contains(*this)) return fail(ErrorKind::Other, "a menu cannot be put into its own subtree");
    added += node->tree_size();
    tallest = std::max(tallest, node->height());
  }
  // For example, a container two levels down (depth_above 2) receiving a node of height 3 reaches
  // 2 + 1 + 3 = 6, which is then compared with max_depth.
  if (depth_above() + 1 + tallest > max_depth)
    return fail(ErrorKind::Other, "menus nest at most " + std::to_string(max_depth) + " deep");
  // Every tree above this node grows by the new nodes once for each place this node holds in it.
  std::vector<std::pair<const MenuNode*, std::size_t>> above;
  // Walks up every parent path, adding up how many times this node appears under each ancestor; if
  // this sits twice under A, then A gets 2 places and grows by 2 × added.
  auto count = [&](auto& self, const MenuNode* node, std::size_t places) -> void {
    auto it = std::ranges::find(above, node, &std::pair<const MenuNode*, std::size_t>::first);
    if (it == above.end()) {
      above.emplace_back(node, places);
    } else {
      it->second += places;
    }
    for (const MenuNode* parent : node->parents_) self(self, parent, places);
  };
  count(count, this, 1);
  // Every ancestor, this node included, must stay within max_tree_nodes after growing.
  for (const auto& [node, places] : above)
    if (node->tree_size() + places * added > max_tree_nodes)
      return fail(ErrorKind::Other, "a menu holds at most " + std::to_string(max_tree_nodes) + " items in all");
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(position), nodes.begin(), nodes.end());
  // One back pointer per insertion, so a node inserted twice under the same parent lists it twice.
  for (const auto& node : nodes) node->parents_.push_back(this);
  return {};
}

Result<void> MenuNode::append(const std::vector<std::shared_ptr<MenuNode>>& nodes) {
  return insert(children_.size(), nodes);
}

Result<void> MenuNode::prepend(const std::vector<std::shared_ptr<MenuNode>>& nodes) { return insert(0, nodes); }

Result<void> MenuNode::remove(const MenuNode& node) {
  if (!is_container()) return fail(ErrorKind::Other, "a " + kind_text(kind_) + " cannot hold items");
  // Only the first slot holding the node is removed.
  auto it = std::ranges::find_if(children_, [&](const auto& child) { return child.get() == &node; });
  if (it == children_.end())
    return fail(ErrorKind::Other, "the item `" + node.id() + "` is not in this " + kind_text(kind_));
  (void)remove_at(static_cast<std::size_t>(it - children_.begin()));
  return {};
}

Result<std::shared_ptr<MenuNode>> MenuNode::remove_at(std::size_t position) {
  if (!is_container()) return fail(ErrorKind::Other, "a " + kind_text(kind_) + " cannot hold items");
  if (position >= children_.size())
    return fail(ErrorKind::Other, "position " + std::to_string(position) + " is out of range: the " +
                                      kind_text(kind_) + " has " + std::to_string(children_.size()) + " items");
  auto node = children_[position];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(position));
  auto& parents = node->parents_;
  // Removes one back pointer entry to match the one slot removed; other slots under this parent
  // keep theirs.
  if (auto it = std::ranges::find(parents, this); it != parents.end()) parents.erase(it);
  return node;
}

// Depth-first over the children only, never this node itself; the first match in child order wins.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view id) const {
  for (const auto& child : children_) {
    if (child->id_ == id) return child;
    if (auto found = child->find(id)) return found;
  }
  return nullptr;
}

std::shared_ptr<MenuNode> MenuNode::find_key(std::uint64_t key) const {
  for (const auto& child : children_) {
    if (child->key_ == key) return child;
    if (auto found = child->find_key(key)) return found;
  }
  return nullptr;
}

// True for the node itself too, which is what lets insert refuse cycles.
bool MenuNode::contains(const MenuNode& node) const {
  if (this == &node) return true;
  return std::ranges::any_of(children_, [&](const auto& child) { return child->contains(node); });
}

// Only a Check node changes, flipping its state; other kinds keep theirs.
void MenuNode::activated() {
  if (kind_ == MenuKind::Check) checked_ = !checked_;
}

MenuEntry MenuNode::entry() const {
  // Only a Submenu carries its children into the entry; every other kind gets an empty list.
  MenuEntry entry{key_, kind_, predefined_, id_, text_, enabled_, checked_, accelerator_, icon_, about_, {}};
  if (kind_ == MenuKind::Submenu) entry.children = snapshot();
  return entry;
}

MenuSnapshot MenuNode::snapshot() const {
  // A node that cannot hold items snapshots as a one-entry list of itself.
  if (!is_container()) return {entry()};
  MenuSnapshot entries;
  entries.reserve(children_.size());
  for (const auto& child : children_) entries.push_back(child->entry());
  return entries;
}

// --- snapshots ----------------------------------------------------------------------------------

const MenuEntry* find_entry(const MenuSnapshot& menu, std::uint64_t key) {
  // Searches in the same order as MenuNode::find_key, and the pointer stays valid only while the
  // snapshot is unchanged.
  for (const auto& entry : menu) {
    if (entry.key == key) return &entry;
    if (const MenuEntry* found = find_entry(entry.children, key)) return found;
  }
  return nullptr;
}

const MenuEntry* find_entry_by_id(const MenuSnapshot& menu, std::string_view id) {
  for (const auto& entry : menu) {
    if (entry.id == id) return &entry;
    if (const MenuEntry* found = find_entry_by_id(entry.children, id)) return found;
  }
  return nullptr;
}

}  // namespace fw
