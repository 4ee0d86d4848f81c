#include "fw/tray.hpp"

#include "app_state.hpp"

namespace fw {

struct MenuItem::Data {
  std::string id;
  std::string label;
  bool enabled;
  std::optional<std::string> accelerator;
};

Result<MenuItem> MenuItem::with_id(const AppHandle& app, std::string id, std::string label, bool enabled,
                                   std::optional<std::string> accelerator) {
  (void)app;
  if (id.empty()) return fail(ErrorKind::Runtime, "a menu item needs an id");
  MenuItem item;
  item.data = std::make_shared<const Data>(Data{std::move(id), std::move(label), enabled, std::move(accelerator)});
  return item;
}

const std::string& MenuItem::id() const { return data->id; }
const std::string& MenuItem::label() const { return data->label; }
bool MenuItem::enabled() const { return data->enabled; }
const std::optional<std::string>& MenuItem::accelerator() const { return data->accelerator; }

Result<Menu> Menu::with_items(const AppHandle& app, const std::vector<const MenuItem*>& items) {
  (void)app;
  Menu menu;
  for (const MenuItem* item : items) {
    if (!item || !item->data) return fail(ErrorKind::Runtime, "a menu item is missing");
    menu.items_.push_back(*item);
  }
  return menu;
}

TrayIconBuilder& TrayIconBuilder::icon(IconImage image) {
  icon_ = image;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
  tooltip_ = std::move(text);
  return *this;
}
TrayIconBuilder& TrayIconBuilder::title(std::string text) {
  title_ = std::move(text);
  return *this;
}
TrayIconBuilder& TrayIconBuilder::menu(const Menu& menu) {
  menu_ = menu;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool on) {
  menu_on_left_click_ = on;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
  handler_ = handler;
  return *this;
}

Result<TrayIcon> TrayIconBuilder::build(const AppHandle& app) {
  AppState& state = *app.state();
  TrayConfig config;
  config.id = "tray-" + std::to_string(++state.trays_made);
  config.icon = icon_;
  config.tooltip = tooltip_;
  config.title = title_;
  config.menu_on_left_click = menu_on_left_click_;
  if (menu_)
    for (const auto& item : menu_->items())
      config.menu.push_back(MenuItemSpec{item.id(), item.label(), item.enabled(), item.accelerator()});
  auto native = state.backend->create_tray(config);
  if (!native) return std::unexpected(native.error());
  state.trays.push_back(AppState::TrayEntry{config.id, std::move(*native), menu_.value_or(Menu{}), handler_});
  return TrayIcon(config.id);
}

}  // namespace fw
