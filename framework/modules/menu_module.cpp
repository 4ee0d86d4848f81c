// The `menu` module. A node travels as [rid, kind] and is answered as [rid, id, kind]; the nodes it
// hands out (children, a removed node, the default menu) become the calling page's resources, under
// the id the page already holds them by when it does.
#include "fw/modules/menu.hpp"

#include <cmath>
#include <limits>
#include <map>

#include "args.hpp"
#include "fw/app.hpp"
#include "fw/shown_menus.hpp"
#include "image_arg.hpp"
#include "window_target.hpp"

namespace fw::modules::menu {
namespace {

using NodePtr = std::shared_ptr<MenuNode>;

// The node of a [rid, kind] pair, which must be the calling page's and of that kind.
Result<NodePtr> node_of(const Invoke& call, std::string_view key, const Json& value) {
  // Only an array of exactly two elements, an unsigned number followed by a text, passes: [7, "x"]
  // goes on to the lookup, while [7], [-1, "x"] or ["7", "x"] fail here with the list-style
  // message.
  if (!value.is_array() || value.size() != 2 || !value[0].is_number_unsigned() || !value[1].is_string())
    return std::unexpected(invalid_args(call, key, "expected a menu item as [rid, kind]"));
  const std::uint64_t rid = value[0].get<std::uint64_t>();
  // The rid is resolved for the calling page, through caller(call).
  auto resource = call.app().resources().get(caller(call), rid);
  if (!resource) return std::unexpected(resource.error());
  auto node = std::dynamic_pointer_cast<MenuNode>(*resource);
  if (!node) return fail(ErrorKind::Other, "resource id " + std::to_string(rid) + " is not a menu item");
  const std::string kind = value[1].get<std::string>();
  // The kind the page sent must equal the node's own kind name; a pair with the right rid but the
  // wrong kind is refused, and the message names both kinds.
  if (menu_kind_name(node->kind()) != kind)
    return fail(ErrorKind::Other, "resource id " + std::to_string(rid) + " is a " +
                                      std::string(menu_kind_name(node->kind())) + ", not a " + kind);
  return node;
}

Result<NodePtr> target(const Invoke& call) {
  const Json* rid = call.find_arg("rid");
  const Json* kind = call.find_arg("kind");
  // A missing rid or kind is reported by asking text_arg for the absent key, so the error reads
  // like the error for any other missing argument.
  if (rid == nullptr || kind == nullptr) return std::unexpected(call.text_arg(rid == nullptr ? "rid" : "kind").error());
  // Rebuilding the pair sends the target through the same checks as every listed item.
  return node_of(call, "rid", Json::array({*rid, *kind}));
}

Result<std::vector<NodePtr>> node_list(const Invoke& call, std::string_view key, const Json* value) {
  if (value == nullptr || !value->is_array())
    return std::unexpected(invalid_args(call, key, "expected a list of menu items as [rid, kind]"));
  // The length is checked before any lookup, so an overlong list fails without touching the
  // resource table.
  if (value->size() > MenuNode::max_children)
    return fail(ErrorKind::Other, "a menu holds at most " + std::to_string(MenuNode::max_children) + " items");
  std::vector<NodePtr> nodes;
  // The first bad item ends the loop with its error; nothing has been changed by then, so a failed
  // list leaves every menu as it was.
  for (const Json& item : *value) {
    auto node = node_of(call, key, item);
    if (!node) return std::unexpected(node.error());
    nodes.push_back(std::move(*node));
  }
  return nodes;
}

Result<std::size_t> position_arg(const Invoke& call) {
  auto position = id_arg(call, "position");
  if (!position) return std::unexpected(position.error());
  // The position is not compared with the number of children here; insert and remove_at decide
  // that.
  return static_cast<std::size_t>(*position);
}

// The node as the page gets it, a resource of the page from now on.
Result<Json> hand_out(const Invoke& call, const NodePtr& node) {
  ResourceTable& table = call.app().resources();
  // A node the page already holds keeps its rid: asking for the same child twice returns the same
  // id and adds no second entry to the table.
  std::optional<std::uint64_t> rid = table.id_of(caller(call), node.get());
  if (!rid) {
    auto added = table.add(caller(call), node);
    if (!added) return std::unexpected(added.error());
    rid = *added;
  }
  // The answer is [rid, id, kind], one element longer than the [rid, kind] pair that the page
  // sends back.
  return Json::array({*rid, node->id(), std::string(menu_kind_name(node->kind()))});
}

// Turns a kind test into an error that names the node's kind and the feature it lacks.
Result<void> need(bool allowed, const MenuNode& node, std::string_view what) {
  if (allowed) return {};
  return fail(ErrorKind::Other, "a " + std::string(menu_kind_name(node.kind())) + " has no " + std::string(what));
}

// --- making nodes ---

Result<std::optional<std::string>> option_text(const Invoke& call, const Json& options, const char* key) {
  auto it = options.find(key);
  // An absent key and a JSON null both mean "not given" and yield an empty optional rather than an
  // error.
  if (it == options.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return std::unexpected(invalid_args(call, "options", std::string(key) + " must be text"));
  return std::optional<std::string>(it->get<std::string>());
}

Result<bool> option_bool(const Invoke& call, const Json& options, const char* key, bool fallback) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return std::unexpected(invalid_args(call, "options", std::string(key) + " must be true or false"));
  return it->get<bool>();
}

// The About item's texts: {name, version, comments, copyright, license, website, websiteLabel, authors}.
Result<AboutMetadata> about_metadata(const Invoke& call, const Json& value) {
  AboutMetadata about;
  // Null metadata, which is what About gets when it is named by a plain string, yields an About
  // with every text unset.
  if (value.is_null()) return about;
  if (!value.is_object()) return std::unexpected(invalid_args(call, "options", "About takes an object of texts"));
  // Pairs of a key and a pointer to member let one loop check and assign all seven optional texts
  // in the same way.
  const std::pair<const char*, std::optional<std::string> AboutMetadata::*> texts[] = {
      {"name", &AboutMetadata::name},           {"version", &AboutMetadata::version},
      {"comments", &AboutMetadata::comments},   {"copyright", &AboutMetadata::copyright},
      {"license", &AboutMetadata::license},     {"website", &AboutMetadata::website},
      {"websiteLabel", &AboutMetadata::website_label}};
  for (const auto& [key, member] : texts) {
    auto text = option_text(call, value, key);
    if (!text) return std::unexpected(text.error());
    // A text longer than MenuNode::max_text_bytes refuses the whole About; an absent text leaves
    // its member unset.
    if (*text && text->value().size() > MenuNode::max_text_bytes)
      return fail(ErrorKind::Other, "an About text is at most " + std::to_string(MenuNode::max_text_bytes) + " bytes long");
    about.*member = std::move(*text);
  }
  if (auto authors = value.find("authors"); authors != value.end() && !authors->is_null()) {
    // authors is capped at 64 entries, each a text within MenuNode::max_text_bytes; any other
    // element refuses the whole list.
    if (!authors->is_array() || authors->size() > 64)
      return std::unexpected(invalid_args(call, "options", "authors must be a list of at most 64 texts"));
    for (const Json& author : *authors) {
      if (!author.is_string() || author.get<std::string>().size() > MenuNode::max_text_bytes)
        return std::unexpected(invalid_args(call, "options", "authors must be a list of texts"));
      about.authors.push_back(author.get<std::string>());
    }
  }
  return about;
}

// The predefined item of `item`: its name, or {"About": metadata}.
Result<void> predefined_options(const Invoke& call, const Json& options, MenuNode::Options& out) {
  auto item = options.find("item");
  if (item == options.end()) return std::unexpected(invalid_args(call, "options", "a Predefined item needs `item`"));
  std::string name;
  const Json* metadata = nullptr;
  // `item` is either a name given as text, or an object with exactly one key, whose key is the
  // name and whose value is About's metadata, such as {"About": {"name": "App"}}.
  if (item->is_string()) {
    name = item->get<std::string>();
  } else if (item->is_object() && item->size() == 1) {
    name = item->begin().key();
    metadata = &item->begin().value();
  } else {
    return std::unexpected(invalid_args(call, "options", "`item` must be a predefined item's name"));
  }
  auto predefined = predefined_item_named(name);
  if (!predefined) return fail(ErrorKind::Other, "`" + name + "` is not a predefined menu item");
  out.predefined = *predefined;
  // Metadata given with any item other than About is ignored.
  if (*predefined == PredefinedItem::About) {
    auto about = about_metadata(call, metadata != nullptr ? *metadata : Json(nullptr));
    if (!about) return std::unexpected(about.error());
    out.about = std::move(*about);
  }
  return {};
}

class MenuModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "menu"; }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    // A placeholder: each branch below that reaches call.answer has overwritten it first.
    Result<Json> answer = fail(ErrorKind::Other, "");
    if (command == "new") {
      answer = make(call);
    } else if (command == "create_default") {
      answer = create_default(call);
    } else if (auto found = commands().find(command); found != commands().end()) {
      auto node = target(call);
      answer = node ? found->second(call, **node) : Result<Json>(std::unexpected(node.error()));
      // Shown menus are refreshed after every table command, whether it succeeded, failed or never
      // found its node.
      refresh_menus(call.app());
    } else {
      return false;
    }
    call.answer(answer);
    return true;
  }

 private:
  using Command = Result<Json> (*)(const Invoke& call, MenuNode& node);

  std::shared_ptr<MenuBudget> budget(const Invoke& call) {
    // The map keeps only weak pointers, so a page's budget lives only while something else still
    // holds the shared pointer handed out below; dead entries are swept here on each call so the
    // map does not keep growing.
    std::erase_if(budgets_, [](const auto& entry) { return entry.second.expired(); });
    // There is one budget for each pair of webview and page, so all nodes made by one page share
    // the same budget.
    auto& slot = budgets_[{call.webview(), call.page()}];
    auto held = slot.lock();
    if (!held) {
      held = std::make_shared<MenuBudget>();
      slot = held;
    }
    return held;
  }

  Result<NodePtr> made(const Invoke& call, MenuKind kind, MenuNode::Options options) {
    // Every node made through this module, including the nodes of the default menu, carries the
    // calling page's budget.
    options.budget = budget(call);
    return MenuNode::make(kind, std::move(options));
  }

  Result<Json> make(const Invoke& call) {
    auto kind_name = call.text_arg("kind");
    if (!kind_name) return std::unexpected(kind_name.error());
    auto kind = menu_kind_named(*kind_name);
    if (!kind) return std::unexpected(invalid_args(call, "kind", "`" + *kind_name + "` is not a kind of menu item"));
    const Json* given = call.find_arg("options");
    // An absent or null options argument is read as an empty object; any other non-object is
    // refused just below.
    const Json options = given != nullptr && given->is_object() ? *given : Json::object();
    if (given != nullptr && !given->is_null() && !given->is_object())
      return std::unexpected(invalid_args(call, "options", "expected an object"));

    MenuNode::Options o;
    auto id = option_text(call, options, "id");
    auto text = option_text(call, options, "text");
    auto accelerator = option_text(call, options, "accelerator");
    auto enabled = option_bool(call, options, "enabled", true);
    auto checked = option_bool(call, options, "checked", false);
    // All five options are parsed before any of them is checked, and the first error in the order
    // id, text, accelerator, enabled, checked is the one reported.
    for (const auto* failed : {&id, &text, &accelerator})
      if (!*failed) return std::unexpected(failed->error());
    for (const auto* failed : {&enabled, &checked})
      if (!*failed) return std::unexpected(failed->error());
    o.id = std::move(*id);
    o.text = std::move(*text);
    o.accelerator = std::move(*accelerator);
    o.enabled = *enabled;
    o.checked = *checked;
    if (*kind == MenuKind::Predefined)
      if (auto ok = predefined_options(call, options, o); !ok) return std::unexpected(ok.error());
    // A null icon is treated like no icon at all; anything else must pass image_arg.
    if (const Json* icon = call.find_arg("icon"); icon != nullptr && !icon->is_null()) {
      auto image = image_arg(call, "icon");
      if (!image) return std::unexpected(image.error());
      o.icon = std::move(*image);
    }
    if (const Json* handler = call.find_arg("handler"); handler != nullptr && !handler->is_null()) {
      auto callback = id_arg(call, "handler");
      if (!callback) return std::unexpected(callback.error());
      // The handler keeps the caller together with the callback id the page gave.
      o.handler = PageMenuHandler{caller(call), *callback};
    }
    std::vector<NodePtr> children;
    // Listed children are resolved before the node is made, so a bad list creates no node.
    if (auto items = options.find("items"); items != options.end() && !items->is_null()) {
      auto nodes = node_list(call, "options", &*items);
      if (!nodes) return std::unexpected(nodes.error());
      children = std::move(*nodes);
    }
    auto node = made(call, *kind, std::move(o));
    if (!node) return std::unexpected(node.error());
    // If append refuses the children, the new node is dropped without ever being added to the
    // page's resources.
    if (!children.empty())
      if (auto added = (*node)->append(children); !added) return std::unexpected(added.error());
    // Only the new node is added here; the listed children are already the page's resources,
    // because they were looked up from them.
    auto rid = call.app().resources().add(caller(call), *node);
    if (!rid) return std::unexpected(rid.error());
    // The answer is [rid, id], without the kind, which the page passed in.
    return Json::array({*rid, (*node)->id()});
  }

  // File, Edit, View, Window and Help, of predefined items.
  Result<Json> create_default(const Invoke& call) {
    using P = PredefinedItem;
    // Separator appears as a predefined item like any other, and CloseWindow appears in both File
    // and Window as two separate nodes.
    const std::pair<const char*, std::vector<P>> menus[] = {
        {"File", {P::CloseWindow, P::Separator, P::Quit}},
        {"Edit", {P::Undo, P::Redo, P::Separator, P::Cut, P::Copy, P::Paste, P::Separator, P::SelectAll}},
        {"View", {P::Fullscreen}},
        {"Window", {P::Minimize, P::Maximize, P::Separator, P::CloseWindow}},
        {"Help", {P::About}}};
    // Each made node carries the page's budget; if one fails partway, the error returns and the
    // nodes made so far are dropped, since none has been added to the resources yet.
    auto root = made(call, MenuKind::Menu, {});
    if (!root) return std::unexpected(root.error());
    for (const auto& [title, items] : menus) {
      MenuNode::Options o;
      o.text = title;
      auto submenu = made(call, MenuKind::Submenu, std::move(o));
      if (!submenu) return std::unexpected(submenu.error());
      std::vector<NodePtr> nodes;
      for (P item : items) {
        MenuNode::Options p;
        p.predefined = item;
        auto node = made(call, MenuKind::Predefined, std::move(p));
        if (!node) return std::unexpected(node.error());
        nodes.push_back(std::move(*node));
      }
      // A submenu's items are appended all at once, and then the submenu joins the root, in the
      // order of the table.
      if (auto ok = (*submenu)->append(nodes); !ok) return std::unexpected(ok.error());
      if (auto ok = (*root)->append({*submenu}); !ok) return std::unexpected(ok.error());
    }
    // Only the root becomes a resource; its submenus and items get rids when items or get hands
    // them out.
    auto rid = call.app().resources().add(caller(call), *root);
    if (!rid) return std::unexpected(rid.error());
    return Json::array({*rid, (*root)->id()});
  }

  static const std::map<std::string_view, Command>& commands();

  // Keyed by the webview and page of the calling page, as budget builds the key.
  std::map<std::pair<std::string, std::uint64_t>, std::weak_ptr<MenuBudget>> budgets_;
};

// A successful command with nothing to report answers JSON null.
Result<Json> done(Result<void> result) {
  if (!result) return std::unexpected(result.error());
  return Json(nullptr);
}

Result<Json> insert_at(const Invoke& call, MenuNode& node, std::optional<std::size_t> position) {
  auto nodes = node_list(call, "items", call.find_arg("items"));
  if (!nodes) return std::unexpected(nodes.error());
  // No position means the end: with three children, append inserts at position 3.
  return done(node.insert(position.value_or(node.children().size()), *nodes));
}

Result<Json> popup(const Invoke& call, MenuNode& node) {
  if (!node.is_container()) return fail(ErrorKind::Other, "a " + std::string(menu_kind_name(node.kind())) + " cannot pop up");
  auto label = optional_text_arg(call, "window");
  if (!label) return std::unexpected(label.error());
  // Without a `window` argument, the menu pops up over the calling window.
  const std::string window = label->value_or(call.window());
  auto found = call.app().get_window(window);
  // A window that is found but has no native window counts as not found.
  NativeWindow* native = found ? found->native() : nullptr;
  if (native == nullptr) return fail(ErrorKind::Other, "window `" + window + "` not found");
  std::optional<std::pair<std::int32_t, std::int32_t>> at;
  if (const Json* place = call.find_arg("at"); place != nullptr && !place->is_null()) {
    // The `at` position is converted into physical pixels using the window's scale.
    auto physical = physical_position_arg(call, "at", native->facts().scale);
    if (!physical) return std::unexpected(physical.error());
    const auto bound = [](double v) {
      // The value is rounded and then clamped to plus or minus max_window_extent before the cast,
      // so it fits an int32: 12.6 becomes 13, and any value past the extent becomes the extent.
      return static_cast<std::int32_t>(std::clamp(std::round(v), -double(max_window_extent), double(max_window_extent)));
    };
    at = {bound(physical->first), bound(physical->second)};
  }
  // shared_from_this needs the node to be owned by a shared_ptr, which holds here because target
  // obtained the node as a shared_ptr from the resource table.
  return done(popup_menu(call.app(), window, node.shared_from_this(), at, caller(call)));
}

Result<Json> set_as_window_menu(const Invoke& call, MenuNode& node) {
  // Only the Menu kind may become a menu bar; as in popup, the window defaults to the calling one.
  if (node.kind() != MenuKind::Menu) return fail(ErrorKind::Other, "only a Menu can be a window's menu bar");
  auto label = optional_text_arg(call, "window");
  if (!label) return std::unexpected(label.error());
  return done(set_window_menu(call.app(), label->value_or(call.window()), node.shared_from_this(), caller(call)));
}

const std::map<std::string_view, MenuModule::Command>& MenuModule::commands() {
  // A function-local static, built once on first use; every entry receives the node that target
  // has already resolved.
  static const std::map<std::string_view, Command> table{
      {"append", [](const Invoke& call, MenuNode& node) { return insert_at(call, node, std::nullopt); }},
      {"prepend", [](const Invoke& call, MenuNode& node) { return insert_at(call, node, 0); }},
      {"insert",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto position = position_arg(call);
         if (!position) return std::unexpected(position.error());
         return insert_at(call, node, *position);
       }},
      {"remove",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         const Json* item = call.find_arg("item");
         // A missing item becomes null, which node_of refuses with the same message as a malformed
         // pair.
         auto removed = node_of(call, "item", item != nullptr ? *item : Json(nullptr));
         if (!removed) return std::unexpected(removed.error());
         // Nothing is handed out here: on success the answer is null.
         return done(node.remove(**removed));
       }},
      {"remove_at",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto position = position_arg(call);
         if (!position) return std::unexpected(position.error());
         auto removed = node.remove_at(*position);
         if (!removed) return std::unexpected(removed.error());
         // Unlike remove, remove_at hands the removed node out, reusing the page's rid for it when
         // there is one.
         return hand_out(call, *removed);
       }},
      {"items",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         // need with false always fails, giving the kind-naming error for a node that is not a
         // container.
         if (!node.is_container()) return std::unexpected(need(false, node, "items").error());
         Json items = Json::array();
         for (const auto& child : node.children()) {
           auto handed = hand_out(call, child);
           if (!handed) return std::unexpected(handed.error());
           items.push_back(std::move(*handed));
         }
         return items;
       }},
      {"get",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         if (!node.is_container()) return std::unexpected(need(false, node, "items").error());
         auto id = call.text_arg("id");
         if (!id) return std::unexpected(id.error());
         auto found = node.find(*id);
         // An id that no item has answers null rather than an error.
         if (!found) return Json(nullptr);
         return hand_out(call, found);
       }},
      {"popup", &popup},
      {"text",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         // Every kind except Menu has a text.
         if (auto ok = need(node.kind() != MenuKind::Menu, node, "text"); !ok) return std::unexpected(ok.error());
         return Json(node.text());
       }},
      {"set_text",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto text = call.text_arg("text");
         if (!text) return std::unexpected(text.error());
         return done(node.set_text(std::move(*text)));
       }},
      {"is_enabled",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         // Menu and Predefined nodes have no enabled state; every other kind does.
         const bool has = node.kind() != MenuKind::Menu && node.kind() != MenuKind::Predefined;
         if (auto ok = need(has, node, "enabled state"); !ok) return std::unexpected(ok.error());
         return Json(node.enabled());
       }},
      {"set_enabled",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto enabled = call.bool_arg("enabled");
         if (!enabled) return std::unexpected(enabled.error());
         return done(node.set_enabled(*enabled));
       }},
      {"is_checked",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         // Only a Check item has a checked state.
         if (auto ok = need(node.kind() == MenuKind::Check, node, "checked state"); !ok)
           return std::unexpected(ok.error());
         return Json(node.checked());
       }},
      {"set_checked",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto checked = call.bool_arg("checked");
         if (!checked) return std::unexpected(checked.error());
         return done(node.set_checked(*checked));
       }},
      {"set_accelerator",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         auto accelerator = optional_text_arg(call, "accelerator");
         if (!accelerator) return std::unexpected(accelerator.error());
         // A null or absent accelerator clears it; a text sets it.
         if (!*accelerator) return done(node.set_accelerator(std::nullopt));
         return done(node.set_accelerator(std::string_view(**accelerator)));
       }},
      {"set_icon",
       [](const Invoke& call, MenuNode& node) -> Result<Json> {
         const Json* icon = call.find_arg("icon");
         // A null or absent icon clears it; any other value goes through image_arg, just like the
         // icon of new.
         if (icon == nullptr || icon->is_null()) return done(node.set_icon(nullptr));
         auto image = image_arg(call, "icon");
         if (!image) return std::unexpected(image.error());
         return done(node.set_icon(std::move(*image)));
       }},
      {"set_as_window_menu", &set_as_window_menu},
      // No meaning on this desktop: accepted for the node of the right kind, changing nothing.
      {"set_as_app_menu",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         // Only the kind is checked: the right kind answers null, and the wrong kind gets the need
         // error.
         return done(need(node.kind() == MenuKind::Menu, node, "application menu"));
       }},
      {"set_as_windows_menu_for_nsapp",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         return done(need(node.kind() == MenuKind::Submenu, node, "windows menu"));
       }},
      {"set_as_help_menu_for_nsapp",
       [](const Invoke&, MenuNode& node) -> Result<Json> {
         return done(need(node.kind() == MenuKind::Submenu, node, "help menu"));
       }},
  };
  return table;
}

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<MenuModule>(); }

}  // namespace fw::modules::menu
