#pragma once
// The program's builders of menu items, menus and tray icons, over the framework's menu nodes
// (fw/menu.hpp). Once a tray icon is built the framework's registry owns it (and with it its menu
// and items) until the application exits; the handles here can be dropped at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"
#include "fw/menu.hpp"

namespace fw {

class AppHandle;

class MenuItem {
 public:
  static Result<MenuItem> with_id(const AppHandle& app, std::string id, std::string label, bool enabled,
                                  std::optional<std::string> accelerator);
  [[nodiscard]] const std::string& id() const;
  [[nodiscard]] const std::string& label() const;
  [[nodiscard]] bool enabled() const;
  [[nodiscard]] const std::optional<Accelerator>& accelerator() const;

  std::shared_ptr<MenuNode> node;  // of kind Item
};

class Menu {
 public:
  static Result<Menu> with_items(const AppHandle& app, const std::vector<const MenuItem*>& items);
  [[nodiscard]] const std::vector<std::shared_ptr<MenuNode>>& items() const { return node->children(); }

  std::shared_ptr<MenuNode> node;  // of kind Menu
};

class TrayIcon {
 public:
  explicit TrayIcon(std::string id) : id_(std::move(id)) {}
  [[nodiscard]] const std::string& id() const { return id_; }

 private:
  std::string id_;
};

class TrayIconBuilder {
 public:
  TrayIconBuilder& icon(IconImage image);
  TrayIconBuilder& tooltip(std::string text);
  TrayIconBuilder& title(std::string text);
  TrayIconBuilder& menu(const Menu& menu);
  TrayIconBuilder& show_menu_on_left_click(bool on);
  TrayIconBuilder& on_menu_event(MenuEventHandler handler);
  // Creates the icon and registers it with the framework.
  Result<TrayIcon> build(const AppHandle& app);

 private:
  std::optional<IconImage> icon_;
  std::optional<std::string> tooltip_;
  std::optional<std::string> title_;
  std::optional<Menu> menu_;
  bool menu_on_left_click_ = true;
  MenuEventHandler handler_ = nullptr;
};

}  // namespace fw
