/*
 * Keeps the program's tray icons under number keys handed out by add. Each entry pairs the native
 * icon the backend created with a TrayConfig record of what it shows, plus the picture's keep
 * object, the menu and the handlers. Every setter finds the key through change, asks the native
 * icon to apply the value first and only then records it in shown. Icons are also found by their
 * string id, which the native side reports back in menu_choice and click, and no two icons share
 * an id. refresh_menus takes a new snapshot of each menu and pushes only those that differ from
 * shown.
 */
#include "fw/tray_registry.hpp"

#include <algorithm>
#include <utility>

#include "fw/app.hpp"
#include "fw/icon_folder.hpp"
#include "fw/json.hpp"
#include "fw/wire.hpp"

namespace fw {
namespace {

// An absent text passes. A present one fails when it is longer than limit bytes; bytes are
// counted, not characters, so one three-byte UTF-8 character uses three.
Result<void> check_length(const std::optional<std::string>& text, std::size_t limit, std::string_view what) {
  if (text && text->size() > limit)
    return fail(ErrorKind::Other, "a tray icon's " + std::string(what) + " is at most " +
                                      std::to_string(limit) + " bytes long, not " +
                                      std::to_string(text->size()));
  return {};
}

// A null menu passes and means no menu. A non-null one must be a container node, so a lone item is
// refused.
Result<void> check_menu(const std::shared_ptr<MenuNode>& menu) {
  if (menu && !menu->is_container())
    return fail(ErrorKind::Other, "a tray icon's menu is a Menu or a Submenu");
  return {};
}

// Left is also the result for any value outside the listed enumerators, because the switch falls
// through to the final return.
std::string_view button_name(TrayClick::Button button) {
  switch (button) {
    case TrayClick::Button::Right:
      return "Right";
    case TrayClick::Button::Middle:
      return "Middle";
    case TrayClick::Button::Left:
      break;
  }
  return "Left";
}

// What a page's handler hears of a click: {id, type, button, buttonState, position, rect}, physical
// pixels.
std::string click_json(std::string_view id, const TrayClick& click) {
  // buttonState is fixed at Up here, so a handler never receives a Down event from this function.
  Json event{
      {"id", std::string(id)},
      {"type", "Click"},
      {"button", std::string(button_name(click.button))},
      {"buttonState", "Up"},
      {"position", {{"type", "Physical"}, {"x", click.x}, {"y", click.y}}},
      {"rect",
       {{"position", {{"type", "Physical"}, {"x", click.rect.x}, {"y", click.rect.y}}},
        {"size", {{"type", "Physical"}, {"width", click.rect.width}, {"height", click.rect.height}}}}}};
  return write_json(event);
}

}  // namespace

TrayRegistry::TrayRegistry(Backend& backend, std::string runtime_folder)
    : backend_(backend), runtime_folder_(std::move(runtime_folder)) {}

// The native icons go before the pictures they show.
TrayRegistry::~TrayRegistry() {
  // Each native icon is reset explicitly while keep_icon and the other fields of its Icon are
  // still alive; the map's destruction then frees the rest.
  for (auto& [key, icon] : icons_) icon.native.reset();
}

// Starts at the key the next add will take and counts up until no icon has that id, so a
// caller-chosen id is skipped rather than duplicated. With last_key_ 4 and an icon already named
// tray-5, the result is tray-6.
std::string TrayRegistry::unused_id() {
  for (std::uint64_t n = last_key_ + 1;; ++n) {
    std::string id = "tray-" + std::to_string(n);
    if (icon_with_id(id) == nullptr) return id;
  }
}

const TrayRegistry::Icon* TrayRegistry::icon_with_id(std::string_view id) const {
  // Linear search over every icon, because the map is keyed by number, not by id.
  auto it = std::ranges::find_if(icons_, [&](const auto& entry) { return entry.second.shown.id == id; });
  return it == icons_.end() ? nullptr : &it->second;
}

TrayRegistry::Icon* TrayRegistry::icon_with_id(std::string_view id) {
  // Reuses the const lookup and casts the constness away; the object itself is non-const here.
  return const_cast<Icon*>(std::as_const(*this).icon_with_id(id));
}

// A missing key means the icon was removed or never existed, and every setter reports this through
// change.
Result<TrayRegistry::Icon*> TrayRegistry::icon(std::uint64_t key) {
  auto it = icons_.find(key);
  if (it == icons_.end()) return fail(ErrorKind::Other, "the tray icon was removed");
  return &it->second;
}

// Validates everything before creating anything: the id's length of 1 to max_id_bytes and its
// uniqueness, the menu's kind, the tooltip and title lengths, and the icon folder. last_key_
// advances only after the backend has created the native icon, so a failed add uses up no key.
Result<std::uint64_t> TrayRegistry::add(TrayIconOptions options) {
  if (options.id) {
    if (options.id->empty() || options.id->size() > max_id_bytes)
      return fail(ErrorKind::Other,
                  "a tray icon's id is 1 to " + std::to_string(max_id_bytes) + " bytes long");
    if (icon_with_id(*options.id) != nullptr)
      return fail(ErrorKind::Other, "a tray icon with id `" + *options.id + "` already exists");
  }
  if (auto ok = check_menu(options.menu); !ok) return std::unexpected(ok.error());
  if (auto ok = check_length(options.tooltip, max_tooltip_bytes, "tooltip"); !ok)
    return std::unexpected(ok.error());
  if (auto ok = check_length(options.title, max_title_bytes, "title"); !ok)
    return std::unexpected(ok.error());
  TrayConfig config;
  config.icon_folder = runtime_folder_;
  if (options.icon_folder) {
    auto folder = check_icon_folder(*options.icon_folder, runtime_folder_);
    if (!folder) return std::unexpected(folder.error());
    config.icon_folder = std::move(*folder);
  }
  // unused_id runs before ++last_key_ below, so a generated id is usually "tray-" followed by the
  // key this icon is about to get.
  config.id = options.id ? std::move(*options.id) : unused_id();
  if (options.icon) config.icon = options.icon->icon;
  config.tooltip = std::move(options.tooltip);
  config.title = std::move(options.title);
  // The native side gets a snapshot of the menu as it is now; later edits to the MenuNode reach it
  // only through set_menu or refresh_menus.
  if (options.menu) config.menu = options.menu->snapshot();
  config.menu_on_left_click = options.menu_on_left_click;
  config.visible = options.visible;
  auto native = backend_.create_tray(config);
  if (!native) return std::unexpected(native.error());
  const std::uint64_t key = ++last_key_;
  // The menu is held both weakly and strongly. The strong reference keeps the given menu alive and
  // marks it as the one menu_handler belongs to, while the weak one follows whichever menu is
  // current.
  std::weak_ptr<MenuNode> menu = options.menu;
  icons_.emplace(key, Icon{std::move(config), std::move(*native), options.icon ? options.icon->keep : nullptr,
                           std::move(menu), std::move(options.menu), options.menu_handler,
                           std::move(options.click_handler)});
  return key;
}

Result<void> TrayRegistry::remove(std::uint64_t key) {
  auto it = icons_.find(key);
  if (it == icons_.end()) return fail(ErrorKind::Other, "the tray icon was removed");
  // The registry no longer knows it while it goes.
  Icon gone = std::move(it->second);
  icons_.erase(it);
  // The native icon is reset first, so it goes before the picture it shows, just as in the
  // destructor.
  gone.native.reset();
  return {};
}

// Same linear search as icon_with_id, but it returns the number key, for callers that hold only an
// id.
std::optional<std::uint64_t> TrayRegistry::find(std::string_view id) const {
  auto it = std::ranges::find_if(icons_, [&](const auto& entry) { return entry.second.shown.id == id; });
  if (it == icons_.end()) return std::nullopt;
  return it->first;
}

// Null for an unknown key. The pointer stays valid only until that icon is removed.
const TrayConfig* TrayRegistry::shown(std::uint64_t key) const {
  auto it = icons_.find(key);
  return it == icons_.end() ? nullptr : &it->second.shown;
}

// Runs `change` on the icon under key; if the key is unknown, it fails with the removed-icon error
// and `change` is not called.
template <class Change>
Result<void> TrayRegistry::change(std::uint64_t key, Change&& change) {
  auto icon = this->icon(key);
  if (!icon) return std::unexpected(icon.error());
  return change(**icon);
}

Result<void> TrayRegistry::set_icon(std::uint64_t key, std::optional<TrayPicture> picture) {
  // The native icon takes the picture first. Only if it accepts do shown.icon and keep_icon
  // change, so a failure leaves both as they were. A nullopt picture clears the icon and drops
  // keep_icon.
  return change(key, [&](Icon& icon) -> Result<void> {
    std::optional<IconImage> image;
    if (picture) image = picture->icon;
    if (auto done = icon.native->set_icon(image); !done) return done;
    icon.shown.icon = image;
    icon.keep_icon = picture ? std::move(picture->keep) : nullptr;
    return {};
  });
}

Result<void> TrayRegistry::set_menu(std::uint64_t key, const std::shared_ptr<MenuNode>& menu) {
  // The menu's kind is checked before the key, so a wrong menu is reported even for a removed
  // icon.
  if (auto ok = check_menu(menu); !ok) return ok;
  return change(key, [&](Icon& icon) -> Result<void> {
    MenuSnapshot shown = menu ? menu->snapshot() : MenuSnapshot{};
    icon.native->set_menu(shown);
    icon.shown.menu = std::move(shown);
    icon.menu = menu;
    // own_menu survives only when the same menu is set again. Any other menu, or null, drops it,
    // and menu_choice then offers no menu_handler for the new menu.
    if (icon.own_menu != menu) icon.own_menu = nullptr;
    return {};
  });
}

Result<void> TrayRegistry::set_tooltip(std::uint64_t key, std::optional<std::string> tooltip) {
  return change(key, [&](Icon& icon) -> Result<void> {
    // The length is checked inside the change, so an unknown key is reported before a tooltip that
    // is too long.
    if (auto ok = check_length(tooltip, max_tooltip_bytes, "tooltip"); !ok) return ok;
    icon.native->set_tooltip(tooltip);
    icon.shown.tooltip = std::move(tooltip);
    return {};
  });
}

Result<void> TrayRegistry::set_title(std::uint64_t key, std::optional<std::string> title) {
  return change(key, [&](Icon& icon) -> Result<void> {
    if (auto ok = check_length(title, max_title_bytes, "title"); !ok) return ok;
    icon.native->set_title(title);
    icon.shown.title = std::move(title);
    return {};
  });
}

Result<void> TrayRegistry::set_visible(std::uint64_t key, bool visible) {
  return change(key, [&](Icon& icon) -> Result<void> {
    icon.native->set_visible(visible);
    icon.shown.visible = visible;
    return {};
  });
}

Result<void> TrayRegistry::set_menu_on_left_click(std::uint64_t key, bool on) {
  return change(key, [&](Icon& icon) -> Result<void> {
    icon.native->set_menu_on_left_click(on);
    icon.shown.menu_on_left_click = on;
    return {};
  });
}

Result<void> TrayRegistry::set_icon_folder(std::uint64_t key, std::optional<std::string_view> folder) {
  // A nullopt folder returns the icon to runtime_folder_. A given folder must pass
  // check_icon_folder, and shown changes only if the native icon accepts the path.
  return change(key, [&](Icon& icon) -> Result<void> {
    std::string path = runtime_folder_;
    if (folder) {
      auto checked = check_icon_folder(*folder, runtime_folder_);
      if (!checked) return std::unexpected(checked.error());
      path = std::move(*checked);
    }
    if (auto done = icon.native->set_icon_folder(path); !done) return done;
    icon.shown.icon_folder = std::move(path);
    return {};
  });
}

// Resolves a picked menu entry in three steps: the tray id, then the menu if it is still alive,
// then the entry's key within that menu. The result is nullopt if any of these is gone.
// menu_handler is passed only while the current menu is the one the icon owns.
std::optional<TrayMenuChoice> TrayRegistry::menu_choice(std::string_view tray_id, std::uint64_t key) const {
  const Icon* icon = icon_with_id(tray_id);
  auto menu = icon != nullptr ? icon->menu.lock() : nullptr;
  if (!menu) return std::nullopt;
  // find_key returns a const node, but the choice carries a mutable one.
  auto node = std::const_pointer_cast<MenuNode>(menu->find_key(key));
  if (!node) return std::nullopt;
  const bool own = icon->own_menu == menu;
  return TrayMenuChoice{std::move(node), own ? icon->menu_handler : nullptr};
}

void TrayRegistry::refresh_menus() {
  // A menu that no longer exists counts as empty. An icon whose new snapshot equals shown.menu is
  // skipped, so an unchanged menu costs no native call.
  for (auto& [key, icon] : icons_) {
    auto menu = icon.menu.lock();
    MenuSnapshot now = menu ? menu->snapshot() : MenuSnapshot{};
    if (now == icon.shown.menu) continue;
    icon.native->set_menu(now);
    icon.shown.menu = std::move(now);
  }
}

void TrayRegistry::click(std::string_view tray_id, const TrayClick& click) {
  Icon* icon = icon_with_id(tray_id);
  // Clicks for unknown ids, or for icons without a click handler, are dropped. Otherwise the click
  // JSON is pushed to the handler's page under its callback number.
  if (icon == nullptr || !icon->click_handler) return;
  const TrayClickHandler& handler = *icon->click_handler;
  backend_.push(handler.page.webview, handler.page.page,
                wire::push_text(handler.callback, click_json(tray_id, click)));
}

}  // namespace fw
