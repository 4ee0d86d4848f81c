/*
 * MenuItem and Menu wrap shared MenuNode pointers, and Menu::with_items appends the items' own
 * node pointers to a new menu node. TrayIconBuilder gathers options through chained setters. build
 * then hands the options to the app's tray registry and returns a TrayIcon carrying the registered
 * icon's id.
 */
#include "fw/tray.hpp"

#include "fw/app.hpp"
#include "fw/tray_registry.hpp"

namespace fw {

Result<MenuItem> MenuItem::with_id(const AppHandle& app, std::string id, std::string label, bool enabled,
                                   std::optional<std::string> accelerator) {
  (void)app;
  // An empty id fails here, before MenuNode::make runs its own checks.
  if (id.empty()) return fail(ErrorKind::Runtime, "a menu item needs an id");
  MenuNode::Options options;
  options.id = std::move(id);
  options.text = std::move(label);
  options.enabled = enabled;
  options.accelerator = std::move(accelerator);
  auto node = MenuNode::make(MenuKind::Item, std::move(options));
  if (!node) return std::unexpected(node.error());
  return MenuItem{std::move(*node)};
}

const std::string& MenuItem::id() const { return node->id(); }
const std::string& MenuItem::label() const { return node->text(); }
bool MenuItem::enabled() const { return node->enabled(); }
const std::optional<Accelerator>& MenuItem::accelerator() const { return node->accelerator(); }

Result<Menu> Menu::with_items(const AppHandle& app, const std::vector<const MenuItem*>& items) {
  (void)app;
  std::vector<std::shared_ptr<MenuNode>> nodes;
  for (const MenuItem* item : items) {
    // A null pointer or an item without a node fails the whole menu before any node is created.
    if (!item || !item->node) return fail(ErrorKind::Runtime, "a menu item is missing");
    nodes.push_back(item->node);
  }
  auto node = MenuNode::make(MenuKind::Menu, {});
  if (!node) return std::unexpected(node.error());
  // An error from append is passed back as it is, and no Menu is returned.
  if (auto added = (*node)->append(nodes); !added) return std::unexpected(added.error());
  return Menu{std::move(*node)};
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
  // Copies the Menu handle. The node behind it is shared, not cloned.
  menu_ = menu;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::show_menu_on_left_click(bool on) {
  menu_on_left_click_ = on;
  return *this;
}
TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
  // Every setter overwrites the earlier value, so the last call wins.
  handler_ = handler;
  return *this;
}

Result<TrayIcon> TrayIconBuilder::build(const AppHandle& app) {
  TrayIconOptions options;
  if (icon_) options.icon = TrayPicture{*icon_, nullptr};
  options.tooltip = tooltip_;
  options.title = title_;
  options.menu_on_left_click = menu_on_left_click_;
  if (menu_) options.menu = menu_->node;
  options.menu_handler = handler_;
  TrayRegistry& trays = app.trays();
  auto key = trays.add(std::move(options));
  if (!key) return std::unexpected(key.error());
  // The id is read from the registry's record for the new key, not from the builder.
  return TrayIcon(trays.shown(*key)->id);
}

}  // namespace fw
