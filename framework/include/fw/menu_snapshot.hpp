#pragma once
// A menu as a backend shows it: a plain copy of a menu tree at one moment, with a key per node by
// which the backend reports the node's activation. A backend renders it as it is and renders it
// again when the framework hands it a new one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fw/image.hpp"

namespace fw {

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Predefined };

// The items that do what their name says, without a handler of the page's.
enum class PredefinedItem {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
  BringAllToFront,
};

// A keyboard shortcut: modifiers and one key, the key named as X keysyms are ("a", "F5", "Return").
struct Accelerator {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;
  bool operator==(const Accelerator&) const = default;
};

// What an About item's dialog shows; a missing name or version is the application's own.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::vector<std::string> authors;
  bool operator==(const AboutMetadata&) const = default;
};

struct MenuEntry {
  std::uint64_t key = 0;  // the node's, unique in the run
  MenuKind kind = MenuKind::Item;
  PredefinedItem predefined = PredefinedItem::Separator;  // for kind Predefined
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;  // kept alive by the snapshot
  std::optional<AboutMetadata> about;
  std::vector<MenuEntry> children;  // of a Submenu
  bool operator==(const MenuEntry&) const = default;
};

// The entries of a menu's top level, in order.
using MenuSnapshot = std::vector<MenuEntry>;

// The entry of `key` in the snapshot, at any depth, or null.
[[nodiscard]] const MenuEntry* find_entry(const MenuSnapshot& menu, std::uint64_t key);
// The first entry with this id, depth first, or null.
[[nodiscard]] const MenuEntry* find_entry_by_id(const MenuSnapshot& menu, std::string_view id);

// Where a chosen entry was shown: the tray icon's menu (`tray`), or a window's menu bar or a pop-up
// over the window (`window`, the window's label).
struct MenuActivation {
  std::uint64_t key = 0;
  std::string tray;
  std::string window;
};

}  // namespace fw
