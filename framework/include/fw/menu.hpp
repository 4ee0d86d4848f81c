#pragma once
// The framework's menus: a tree of nodes (a menu, its submenus and items) that the program's tray
// icon, a window's menu bar and a pop-up show. Pages make nodes and hold them by resource id; the
// shell builds its tray menu of the same nodes (fw/tray.hpp). A node may sit in several containers;
// a container never sits in its own subtree. Every change is checked first and made whole or not at
// all. Backends never see nodes, only their snapshot (fw/menu_snapshot.hpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fw/error.hpp"
#include "fw/image.hpp"
#include "fw/menu_snapshot.hpp"
#include "fw/page_ref.hpp"
#include "fw/resources.hpp"

namespace fw {

class AppHandle;

struct MenuEvent {
  std::string id;  // the chosen item's id
};

// A native handler of menu events; it captures nothing.
using MenuEventHandler = void (*)(AppHandle& app, const MenuEvent& event);

// A page's handler: its callback number, called only while that page is current.
struct PageMenuHandler {
  PageRef page;
  std::uint64_t callback = 0;
  bool operator==(const PageMenuHandler&) const = default;
};

using MenuHandler = std::variant<std::monostate, PageMenuHandler, MenuEventHandler>;

// The kind's name as pages write it ("Menu", "Submenu", "MenuItem", "Check", "Icon", "Predefined").
[[nodiscard]] std::string_view menu_kind_name(MenuKind kind);
[[nodiscard]] std::optional<MenuKind> menu_kind_named(std::string_view name);
// The predefined item's name as pages write it ("Copy", "SelectAll", "CloseWindow", ...).
[[nodiscard]] std::string_view predefined_item_name(PredefinedItem item);
[[nodiscard]] std::optional<PredefinedItem> predefined_item_named(std::string_view name);
// The text a predefined item shows when it is given none.
[[nodiscard]] std::string_view predefined_item_text(PredefinedItem item);

// "CmdOrCtrl+Shift+N" and the like: modifiers (Cmd, Command, CmdOrCtrl, CommandOrControl, Ctrl,
// Control, Alt, Option, Shift, Super, Meta; any case) and one key, joined by "+".
[[nodiscard]] Result<Accelerator> parse_accelerator(std::string_view text);

// The nodes that one maker (a page) holds alive at most.
struct MenuBudget {
  std::size_t limit = 4096;
  std::size_t live = 0;
};

class MenuNode final : public Resource, public std::enable_shared_from_this<MenuNode> {
 public:
  // Bounds that keep a page from holding unbounded memory through menus.
  static constexpr std::size_t max_text_bytes = 1024;
  static constexpr std::size_t max_children = 256;
  static constexpr std::size_t max_depth = 8;        // containers nested in a tree, its root included
  static constexpr std::size_t max_tree_nodes = 4096;  // nodes of a tree, a node that sits twice counted twice

  struct Options {
    std::optional<std::string> id;  // made unique when missing
    std::optional<std::string> text;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> accelerator;
    std::shared_ptr<const Image> icon;
    PredefinedItem predefined = PredefinedItem::Separator;
    std::optional<AboutMetadata> about;
    MenuHandler handler;
    std::shared_ptr<MenuBudget> budget;  // counts the node while it lives; none for no bound
  };

  static Result<std::shared_ptr<MenuNode>> make(MenuKind kind, Options options);
  ~MenuNode() override;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  [[nodiscard]] std::uint64_t key() const { return key_; }
  [[nodiscard]] MenuKind kind() const { return kind_; }
  [[nodiscard]] const std::string& id() const { return id_; }
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] bool enabled() const { return enabled_; }
  [[nodiscard]] bool checked() const { return checked_; }
  [[nodiscard]] const std::optional<Accelerator>& accelerator() const { return accelerator_; }
  [[nodiscard]] const std::shared_ptr<const Image>& icon() const { return icon_; }
  [[nodiscard]] PredefinedItem predefined() const { return predefined_; }
  [[nodiscard]] const MenuHandler& handler() const { return handler_; }
  [[nodiscard]] const std::vector<std::shared_ptr<MenuNode>>& children() const { return children_; }
  [[nodiscard]] bool is_container() const { return kind_ == MenuKind::Menu || kind_ == MenuKind::Submenu; }

  // Each fails, changing nothing, on a kind that has not that property.
  Result<void> set_text(std::string text);
  Result<void> set_enabled(bool enabled);
  Result<void> set_checked(bool checked);
  Result<void> set_accelerator(std::optional<std::string_view> accelerator);
  Result<void> set_icon(std::shared_ptr<const Image> icon);

  // Puts the nodes at `position` (0 to the number of children), in order; all of them or none.
  Result<void> insert(std::size_t position, const std::vector<std::shared_ptr<MenuNode>>& nodes);
  Result<void> append(const std::vector<std::shared_ptr<MenuNode>>& nodes);
  Result<void> prepend(const std::vector<std::shared_ptr<MenuNode>>& nodes);
  // Takes the node out of this container's children (its first place there).
  Result<void> remove(const MenuNode& node);
  Result<std::shared_ptr<MenuNode>> remove_at(std::size_t position);
  // The first node with this id in the subtree, depth first, this node left out; null when none.
  [[nodiscard]] std::shared_ptr<MenuNode> find(std::string_view id) const;
  // The node of `key` in the subtree, this node included; null when none.
  [[nodiscard]] std::shared_ptr<MenuNode> find_key(std::uint64_t key) const;
  [[nodiscard]] bool contains(const MenuNode& node) const;  // in the subtree, this node included

  // The user chose the node: a Check item flips its state.
  void activated();

  // This node's children as a backend shows them (a Menu or Submenu); a lone entry for another kind.
  [[nodiscard]] MenuSnapshot snapshot() const;
  [[nodiscard]] MenuEntry entry() const;

 private:
  MenuNode(std::uint64_t key, MenuKind kind) : key_(key), kind_(kind) {}
  Result<void> check_kind(bool allowed, std::string_view what) const;
  [[nodiscard]] std::size_t height() const;      // containers from here down, this one included
  [[nodiscard]] std::size_t depth_above() const;  // containers above this one on the longest path
  [[nodiscard]] std::size_t tree_size() const;

  std::uint64_t key_;
  MenuKind kind_;
  std::string id_;
  std::string text_;
  bool enabled_ = true;
  bool checked_ = false;
  std::optional<Accelerator> accelerator_;
  std::shared_ptr<const Image> icon_;
  PredefinedItem predefined_ = PredefinedItem::Separator;
  std::optional<AboutMetadata> about_;
  MenuHandler handler_;
  std::vector<std::shared_ptr<MenuNode>> children_;
  std::vector<const MenuNode*> parents_;  // one per place this node holds in a container
  std::shared_ptr<MenuBudget> budget_;
};

}  // namespace fw
