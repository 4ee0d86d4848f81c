#pragma once
// Menu items, menus and tray icons. Once a tray icon is built the framework's registry owns it (and
// with it its menu and items) until the application exits; the handles here can be dropped at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"

namespace fw {

class AppHandle;

struct MenuEvent {
  std::string id;  // the chosen item's id
};

// The handler of menu events; it captures nothing.
using MenuEventHandler = void (*)(AppHandle& app, const MenuEvent& event);

class MenuItem {
 public:
  static Result<MenuItem> with_id(const AppHandle& app, std::string id, std::string label, bool enabled,
                                  std::optional<std::string> accelerator);
  [[nodiscard]] const std::string& id() const;
  [[nodiscard]] const std::string& label() const;
  [[nodiscard]] bool enabled() const;
  [[nodiscard]] const std::optional<std::string>& accelerator() const;

  struct Data;
  std::shared_ptr<const Data> data;
};

class Menu {
 public:
  static Result<Menu> with_items(const AppHandle& app, const std::vector<const MenuItem*>& items);
  [[nodiscard]] const std::vector<MenuItem>& items() const { return items_; }

 private:
  std::vector<MenuItem> items_;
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
