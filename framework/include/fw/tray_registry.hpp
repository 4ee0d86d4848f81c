#pragma once
// The application's tray icons: the program's own, which the shell makes through TrayIconBuilder,
// and those that pages make. Each has an id unique among the icons, what it shows, and who hears it:
// the program's menu handler for its menu, a page's callback for clicks on the icon. An icon made by
// a page ends with that page (through the resource that names it); the program's own lives until it
// is removed or the application ends. The program's menu handler hears the entries of the menu it
// built, whichever menu the icon shows later. The registry holds the menu that an icon is made with
// as long as the icon shows it; a menu set later (a page's) no longer than its maker holds it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"
#include "fw/menu.hpp"
#include "fw/page_ref.hpp"
#include "fw/runtime.hpp"
#include "fw/tray.hpp"

namespace fw {

class AppHandle;

// An icon's pixels and what keeps them alive while a tray shows them (null for constant data).
struct TrayPicture {
  IconImage icon;
  std::shared_ptr<const void> keep;
};

// A page's handler of clicks on an icon: its callback number, called while that page is current.
struct TrayClickHandler {
  PageRef page;
  std::uint64_t callback = 0;
};

struct TrayIconOptions {
  std::optional<std::string> id;  // made unique when missing
  std::optional<TrayPicture> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  std::shared_ptr<MenuNode> menu;  // a Menu or Submenu, or null for none
  bool menu_on_left_click = true;
  bool visible = true;
  std::optional<std::string> icon_folder;   // checked; the runtime folder when missing
  MenuEventHandler menu_handler = nullptr;  // for the entries of `menu` as it is given here
  std::optional<TrayClickHandler> click_handler;
};

// The node that the user chose in an icon's menu, and the native handler it falls back on (null for a
// node that is not of the program's own menu).
struct TrayMenuChoice {
  std::shared_ptr<MenuNode> node;
  MenuEventHandler fallback = nullptr;
};

class TrayRegistry : public std::enable_shared_from_this<TrayRegistry> {
 public:
  // Bounds of what a page may hand over.
  static constexpr std::size_t max_id_bytes = 128;
  static constexpr std::size_t max_tooltip_bytes = 1024;
  static constexpr std::size_t max_title_bytes = 256;

  // Icon files go into `runtime_folder` by default, and only inside it.
  TrayRegistry(Backend& backend, std::string runtime_folder);
  TrayRegistry(const TrayRegistry&) = delete;
  TrayRegistry& operator=(const TrayRegistry&) = delete;
  ~TrayRegistry();

  // Shows a new icon; gives its key, unique in the run (an id may come again after a removal).
  Result<std::uint64_t> add(TrayIconOptions options);
  // Fails when the icon was removed before.
  Result<void> remove(std::uint64_t key);
  [[nodiscard]] std::optional<std::uint64_t> find(std::string_view id) const;
  // What the icon shows now, or null once it was removed.
  [[nodiscard]] const TrayConfig* shown(std::uint64_t key) const;

  // Each fails, changing nothing, when the icon was removed or the value is refused.
  Result<void> set_icon(std::uint64_t key, std::optional<TrayPicture> icon);
  // A Menu or Submenu, or null for none; held as long as its maker holds it.
  Result<void> set_menu(std::uint64_t key, const std::shared_ptr<MenuNode>& menu);
  Result<void> set_tooltip(std::uint64_t key, std::optional<std::string> tooltip);
  Result<void> set_title(std::uint64_t key, std::optional<std::string> title);
  Result<void> set_visible(std::uint64_t key, bool visible);
  Result<void> set_menu_on_left_click(std::uint64_t key, bool on);
  // A folder inside the runtime folder (see fw/icon_folder.hpp), or the runtime folder itself when
  // missing.
  Result<void> set_icon_folder(std::uint64_t key, std::optional<std::string_view> folder);

  // The entry `key` of the menu that the icon `tray_id` shows, or nothing.
  [[nodiscard]] std::optional<TrayMenuChoice> menu_choice(std::string_view tray_id, std::uint64_t key) const;
  // Hands each icon's menu to the backend again when it changed since it was last handed over, or
  // an empty one when its menu has gone.
  void refresh_menus();
  // From the backend: the icon itself was clicked.
  void click(std::string_view tray_id, const TrayClick& click);

  [[nodiscard]] const std::string& runtime_folder() const { return runtime_folder_; }
  [[nodiscard]] std::size_t size() const { return icons_.size(); }

 private:
  struct Icon {
    TrayConfig shown;
    std::unique_ptr<NativeTray> native;
    std::shared_ptr<const void> keep_icon;
    std::weak_ptr<MenuNode> menu;
    std::shared_ptr<MenuNode> own_menu;  // the menu it was made with, which `menu_handler` is for
    MenuEventHandler menu_handler = nullptr;
    std::optional<TrayClickHandler> click_handler;
  };
  Result<Icon*> icon(std::uint64_t key);
  // Runs `change` on the icon of `key`, or fails when it was removed.
  template <class Change>
  Result<void> change(std::uint64_t key, Change&& change);
  Icon* icon_with_id(std::string_view id);
  [[nodiscard]] const Icon* icon_with_id(std::string_view id) const;
  std::string unused_id();

  Backend& backend_;
  std::string runtime_folder_;
  std::map<std::uint64_t, Icon> icons_;  // by key, in the order they were made
  std::uint64_t last_key_ = 0;
};

}  // namespace fw
