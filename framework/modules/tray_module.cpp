// The `tray` module: tray icons that pages make and change, by the resource that names them.
#include "fw/modules/tray.hpp"

#include "args.hpp"
#include "fw/app.hpp"
#include "fw/call_texts.hpp"
#include "fw/tray_registry.hpp"
#include "image_arg.hpp"
#include "tray_menu_arg.hpp"

namespace fw::modules::tray {
namespace {

// A page's name for one icon. The handle that made the icon owns it: the icon goes with that handle
// (closed, or its page gone). A handle that `get_by_id` gave names an icon and owns nothing.
class TrayHandle final : public Resource {
 public:
  // `owns` decides whether destroying this handle removes the icon from the registry.
  TrayHandle(std::weak_ptr<TrayRegistry> registry, bool owns) : registry_(std::move(registry)), owns_(owns) {}
  // A key of 0 means the handle was never named, as when make fails to add the icon. A registry
  // that is already gone is skipped, and the result of remove is discarded.
  ~TrayHandle() override {
    if (!owns_ || key_ == 0) return;
    if (auto registry = registry_.lock()) (void)registry->remove(key_);
  }
  TrayHandle(const TrayHandle&) = delete;
  TrayHandle& operator=(const TrayHandle&) = delete;

  [[nodiscard]] std::uint64_t key() const { return key_; }
  // The key is set only after the registry has accepted the icon, because the handle has to exist
  // before the icon does.
  void name(std::uint64_t key) { key_ = key; }

 private:
  // A weak pointer, so a handle held by a page does not keep the registry alive.
  std::weak_ptr<TrayRegistry> registry_;
  bool owns_;
  std::uint64_t key_ = 0;
};

// Every option error is reported under the "options" argument, with the option's own name at the
// front of the message.
Error option_error(const Invoke& call, std::string_view name, const Json& value, std::string_view expected) {
  return invalid_args(call, "options",
                      "`" + std::string(name) + "`: " + texts::invalid_type(value.type_name(), expected));
}

// An option that is missing or null is nothing.
const Json* option(const Json& options, std::string_view name) {
  auto it = options.find(name);
  return it == options.end() || it->is_null() ? nullptr : &*it;
}

// A missing or null option gives nullopt and any non-string fails; bool_option below follows the
// same rule for booleans.
Result<std::optional<std::string>> text_option(const Invoke& call, const Json& options,
                                               std::string_view name) {
  const Json* value = option(options, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) return std::unexpected(option_error(call, name, *value, "a string"));
  return value->get<std::string>();
}

Result<std::optional<bool>> bool_option(const Invoke& call, const Json& options, std::string_view name) {
  const Json* value = option(options, name);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) return std::unexpected(option_error(call, name, *value, "a boolean"));
  return value->get<bool>();
}

// The picture of an icon argument; a missing or null argument is no picture.
Result<std::optional<TrayPicture>> picture_arg(const Invoke& call, std::string_view key) {
  // The TrayPicture keeps the icon taken from the image together with the image itself.
  const Json* value = call.find_arg(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto image = image_arg(call, key);
  if (!image) return std::unexpected(image.error());
  return TrayPicture{(*image)->icon(), *image};
}

// A missing or null "options" argument reads as an empty object, so every option counts as absent;
// any other non-object fails.
Result<TrayIconOptions> new_options(const Invoke& call) {
  static const Json none = Json::object();
  const Json* given = call.find_arg("options");
  if (given != nullptr && !given->is_null() && !given->is_object())
    return std::unexpected(
        invalid_args(call, "options", texts::invalid_type(given->type_name(), "an object")));
  const Json& options = given != nullptr && given->is_object() ? *given : none;

  TrayIconOptions made;
  auto id = text_option(call, options, "id");
  if (!id) return std::unexpected(id.error());
  made.id = std::move(*id);
  // Each pair ties an option name to the field it fills. An absent option stores nullopt into that
  // field.
  for (auto [name, text] : {std::pair{"tooltip", &made.tooltip}, std::pair{"title", &made.title},
                            std::pair{"tempDirPath", &made.icon_folder}}) {
    auto read = text_option(call, options, name);
    if (!read) return std::unexpected(read.error());
    *text = std::move(*read);
  }
  // The page API has had two names for the left-click flag; the later one wins.
  for (auto [name, flag] :
       {std::pair{"visible", &made.visible}, std::pair{"menuOnLeftClick", &made.menu_on_left_click},
        std::pair{"showMenuOnLeftClick", &made.menu_on_left_click}}) {
    auto read = bool_option(call, options, name);
    if (!read) return std::unexpected(read.error());
    // Only flags that are present overwrite a field; absent ones keep TrayIconOptions' defaults.
    // Both left-click names write the same field.
    if (*read) *flag = **read;
  }
  // "iconAsTemplate" is only type-checked; its value is not stored in `made`.
  if (auto template_flag = bool_option(call, options, "iconAsTemplate"); !template_flag)
    return std::unexpected(template_flag.error());
  if (const Json* menu = option(options, "menu")) {
    // An error in the menu is reported under "options", because the menu sits inside that object.
    auto read = tray_menu_arg(call, "options", *menu);
    if (!read) return std::unexpected(read.error());
    made.menu = std::move(*read);
  }
  auto icon = picture_arg(call, "icon");
  if (!icon) return std::unexpected(icon.error());
  made.icon = std::move(*icon);
  // A missing or null handler means no click handler. Otherwise the handler id is tied to the
  // calling page.
  if (call.find_arg("handler") != nullptr && !call.find_arg("handler")->is_null()) {
    auto handler = id_arg(call, "handler");
    if (!handler) return std::unexpected(handler.error());
    made.click_handler = TrayClickHandler{caller(call), *handler};
  }
  return made;
}

// Adds a handle for the calling page first, so that a page at its bound makes no icon.
Result<std::pair<std::uint64_t, std::shared_ptr<TrayHandle>>> add_handle(const Invoke& call, bool owns) {
  auto handle = std::make_shared<TrayHandle>(call.app().trays().weak_from_this(), owns);
  auto rid = call.app().resources().add(caller(call), handle);
  if (!rid) return std::unexpected(rid.error());
  return std::pair{*rid, std::move(handle)};
}

// The order is: validate the options, add the handle, then add the icon. If the registry refuses
// the icon, the handle is closed again; its key is still 0, so its destructor removes nothing. The
// answer is [rid, id].
Result<Json> make(const Invoke& call) {
  auto options = new_options(call);
  if (!options) return std::unexpected(options.error());
  auto handle = add_handle(call, true);
  if (!handle) return std::unexpected(handle.error());
  TrayRegistry& trays = call.app().trays();
  auto key = trays.add(std::move(*options));
  if (!key) {
    (void)call.app().resources().close(caller(call), handle->first);
    return std::unexpected(key.error());
  }
  handle->second->name(*key);
  return Json::array({handle->first, trays.shown(*key)->id});
}

// An unknown id answers null rather than an error. The new handle does not own the icon, so
// closing it leaves the icon in place.
Result<Json> get_by_id(const Invoke& call) {
  auto id = call.text_arg("id");
  if (!id) return std::unexpected(id.error());
  auto key = call.app().trays().find(*id);
  if (!key) return Json(nullptr);
  auto handle = add_handle(call, false);
  if (!handle) return std::unexpected(handle.error());
  handle->second->name(*key);
  return Json(handle->first);
}

// Unlike get_by_id, an unknown id here is an error. The icon is removed straight from the
// registry; any handles that named it still hold its key.
Result<Json> remove_by_id(const Invoke& call) {
  auto id = call.text_arg("id");
  if (!id) return std::unexpected(id.error());
  TrayRegistry& trays = call.app().trays();
  auto key = trays.find(*id);
  if (!key) return fail(ErrorKind::Other, "there is no tray icon with id `" + *id + "`");
  if (auto removed = trays.remove(*key); !removed) return std::unexpected(removed.error());
  return Json(nullptr);
}

// The icon that the call's `rid` names.
Result<std::uint64_t> icon_arg(const Invoke& call) {
  auto rid = id_arg(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto resource = call.app().resources().get(caller(call), *rid);
  if (!resource) return std::unexpected(resource.error());
  auto handle = std::dynamic_pointer_cast<TrayHandle>(*resource);
  if (!handle) return std::unexpected(invalid_args(call, "rid", "the resource is not a tray icon"));
  return handle->key();
}

// A missing or null value clears the menu by passing an empty pointer.
Result<void> set_menu(const Invoke& call, TrayRegistry& trays, std::uint64_t key) {
  const Json* value = call.find_arg("value");
  if (value == nullptr || value->is_null()) return trays.set_menu(key, {});
  auto menu = tray_menu_arg(call, "value", *value);
  if (!menu) return std::unexpected(menu.error());
  return trays.set_menu(key, std::move(*menu));
}

// A missing or null picture passes nullopt to set_icon.
Result<void> set_icon(const Invoke& call, TrayRegistry& trays, std::uint64_t key, std::string_view arg) {
  auto picture = picture_arg(call, arg);
  if (!picture) return std::unexpected(picture.error());
  return trays.set_icon(key, std::move(*picture));
}

using TextSetter = Result<void> (TrayRegistry::*)(std::uint64_t, std::optional<std::string>);
using FlagSetter = Result<void> (TrayRegistry::*)(std::uint64_t, bool);

// A null value passes nullopt to the setter.
Result<void> set_text(const Invoke& call, TrayRegistry& trays, std::uint64_t key, TextSetter setter) {
  auto text = optional_text_arg(call, "value");
  if (!text) return std::unexpected(text.error());
  return (trays.*setter)(key, std::move(*text));
}

Result<void> set_flag(const Invoke& call, TrayRegistry& trays, std::uint64_t key, FlagSetter setter) {
  auto flag = call.bool_arg("value");
  if (!flag) return std::unexpected(flag.error());
  return (trays.*setter)(key, *flag);
}

// The string_view points into `path`, which lives until this function returns.
Result<void> set_temp_dir_path(const Invoke& call, TrayRegistry& trays, std::uint64_t key) {
  auto path = optional_text_arg(call, "value");
  if (!path) return std::unexpected(path.error());
  return trays.set_icon_folder(key, *path ? std::optional<std::string_view>(**path) : std::nullopt);
}

// A template icon is a macOS notion: the flag is read and changes nothing here.
Result<void> check_template_flag(const Invoke& call, std::string_view arg) {
  if (auto flag = call.bool_arg(arg); !flag) return std::unexpected(flag.error());
  return {};
}

// The icon is resolved first, so an error in rid is reported before any error in the value.
Result<void> change(const Invoke& call, std::string_view command) {
  auto key = icon_arg(call);
  if (!key) return std::unexpected(key.error());
  TrayRegistry& trays = call.app().trays();
  if (command == "set_icon") return set_icon(call, trays, *key, "value");
  if (command == "set_menu") return set_menu(call, trays, *key);
  if (command == "set_tooltip") return set_text(call, trays, *key, &TrayRegistry::set_tooltip);
  if (command == "set_title") return set_text(call, trays, *key, &TrayRegistry::set_title);
  if (command == "set_visible") return set_flag(call, trays, *key, &TrayRegistry::set_visible);
  if (command == "set_show_menu_on_left_click")
    return set_flag(call, trays, *key, &TrayRegistry::set_menu_on_left_click);
  if (command == "set_temp_dir_path") return set_temp_dir_path(call, trays, *key);
  if (command == "set_icon_as_template") {
    // The flag changes nothing here, so this explicit lookup is the only place this command finds
    // out that the icon is gone.
    if (trays.shown(*key) == nullptr) return fail(ErrorKind::Other, "the tray icon was removed");
    return check_template_flag(call, "value");
  }
  // set_icon_with_as_template
  if (auto flag = check_template_flag(call, "asTemplate"); !flag) return flag;
  // This command takes its picture from "icon", not from "value".
  return set_icon(call, trays, *key, "icon");
}

// The last branch of change treats any command that no earlier branch matched as
// set_icon_with_as_template. This list is what stops other commands from reaching that branch.
constexpr std::string_view changes[] = {"set_icon",
                                        "set_menu",
                                        "set_tooltip",
                                        "set_title",
                                        "set_visible",
                                        "set_show_menu_on_left_click",
                                        "set_temp_dir_path",
                                        "set_icon_as_template",
                                        "set_icon_with_as_template"};

class TrayModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "tray"; }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "new")
      call.answer(make(call));
    else if (command == "get_by_id")
      call.answer(get_by_id(call));
    else if (command == "remove_by_id")
      call.answer(remove_by_id(call));
    else if (std::ranges::find(changes, command) != std::end(changes)) {
      auto done = change(call, command);
      // A Result<void> becomes null on success, or the same error.
      call.answer(done ? Result<Json>(Json(nullptr)) : std::unexpected(done.error()));
    } else
      return false;
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<TrayModule>(); }

}  // namespace fw::modules::tray
