/*
 * The dialog plugin checks each command's arguments into a MessageDialogSpec or a FileDialogSpec.
 * It then moves the call into shared ownership and lets the app's dialogs answer it from their
 * done callback. message_spec and file_spec read optional members through optional_text and
 * optional_flag, which treat missing and null alike, and filters_of checks the filter list. handle
 * picks the action from the command name and returns false for an unknown one.
 */
#include "fw/plugins/dialog.hpp"

#include <memory>
#include <utility>

#include "../common/plugin_scripts.hpp"
#include "fw/app.hpp"
#include "fw/call_texts.hpp"

namespace fw::plugins::dialog {
namespace {

// The error names the argument and the plugin command, with the detail after them.
Error bad_arg(const Invoke& call, std::string_view key, std::string_view detail) {
  return texts::invalid_args(key, call.plugin_command(), detail);
}

// An optional member of `object` (missing or null: nothing).
Result<std::optional<std::string>> optional_text(const Invoke& call, const Json* object, std::string_view arg,
                                                 const char* key) {
  // A holder that is not an object leaves the option at its default instead of failing.
  if (object == nullptr || !object->is_object()) return std::nullopt;
  auto it = object->find(key);
  if (it == object->end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return std::unexpected(bad_arg(call, arg, std::string("`") + key + "` must be text"));
  return it->get<std::string>();
}

Result<bool> optional_flag(const Invoke& call, const Json* object, std::string_view arg, const char* key) {
  // A missing or null flag reads as false.
  if (object == nullptr || !object->is_object()) return false;
  auto it = object->find(key);
  if (it == object->end() || it->is_null()) return false;
  if (!it->is_boolean()) return std::unexpected(bad_arg(call, arg, std::string("`") + key + "` must be a boolean"));
  return it->get<bool>();
}

Result<MessageDialogSpec> message_spec(const Invoke& call, MessageDialogSpec::Buttons buttons) {
  MessageDialogSpec spec;
  spec.buttons = buttons;
  auto message = call.text_arg("message");
  if (!message) return std::unexpected(message.error());
  spec.message = std::move(*message);

  // std::get is valid here only because show_message has already checked that the body holds JSON.
  const Json& args = std::get<Json>(call.body());
  auto title = optional_text(call, &args, "title", "title");
  if (!title) return std::unexpected(title.error());
  // Without a title, the app's name from its settings is used.
  spec.title = title->value_or(call.app().context().settings.appName);

  auto kind = optional_text(call, &args, "kind", "kind");
  if (!kind) return std::unexpected(kind.error());
  // A missing kind means info; any text other than the three listed is refused.
  if (!kind->has_value() || **kind == "info") {
    spec.kind = MessageDialogSpec::Kind::Info;
  } else if (**kind == "warning") {
    spec.kind = MessageDialogSpec::Kind::Warning;
  } else if (**kind == "error") {
    spec.kind = MessageDialogSpec::Kind::Error;
  } else {
    return std::unexpected(bad_arg(call, "kind", "expected \"info\", \"warning\" or \"error\""));
  }

  auto ok = optional_text(call, &args, "okLabel", "okLabel");
  if (!ok) return std::unexpected(ok.error());
  spec.ok_label = std::move(*ok);
  // cancelLabel is read only for two-button dialogs, so a plain message ignores it even when it is
  // not text.
  if (buttons != MessageDialogSpec::Buttons::Ok) {
    auto cancel = optional_text(call, &args, "cancelLabel", "cancelLabel");
    if (!cancel) return std::unexpected(cancel.error());
    spec.cancel_label = std::move(*cancel);
  }
  spec.parent_window = call.window();
  return spec;
}

Result<std::vector<FileFilter>> filters_of(const Invoke& call, const Json& options) {
  std::vector<FileFilter> filters;
  auto it = options.find("filters");
  // Missing or null filters give an empty list.
  if (it == options.end() || it->is_null()) return filters;
  if (!it->is_array()) return std::unexpected(bad_arg(call, "options", "`filters` must be a list"));
  for (const Json& item : *it) {
    // {name: "Images", extensions: ["png", "jpg"]} passes, while extensions: "png" or a missing
    // name is refused.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("extensions") || !item["extensions"].is_array()) {
      return std::unexpected(bad_arg(call, "options", "a filter is {name, extensions: [text]}"));
    }
    FileFilter filter{item["name"].get<std::string>(), {}};
    for (const Json& ext : item["extensions"]) {
      if (!ext.is_string()) return std::unexpected(bad_arg(call, "options", "a filter extension must be text"));
      filter.extensions.push_back(ext.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

Result<FileDialogSpec> file_spec(const Invoke& call, FileDialogSpec::Mode mode) {
  FileDialogSpec spec;
  spec.mode = mode;
  const Json* options = call.find_arg("options");
  // options may be missing or null; any other value that is not an object is an error.
  if (options != nullptr && !options->is_null() && !options->is_object()) {
    return std::unexpected(bad_arg(call, "options", "expected an object"));
  }
  // Absent options are read as this empty object, so every reader below gets an object and yields
  // its default.
  static const Json empty = Json::object();
  const Json& o = options != nullptr && options->is_object() ? *options : empty;
  auto title = optional_text(call, &o, "options", "title");
  if (!title) return std::unexpected(title.error());
  spec.title = std::move(*title);
  auto path = optional_text(call, &o, "options", "defaultPath");
  if (!path) return std::unexpected(path.error());
  spec.default_path = std::move(*path);
  auto filters = filters_of(call, o);
  if (!filters) return std::unexpected(filters.error());
  spec.filters = std::move(*filters);
  // multiple and directory are read only for opening; a save dialog leaves them at their defaults
  // without looking at them.
  if (mode == FileDialogSpec::Mode::Open) {
    auto multiple = optional_flag(call, &o, "options", "multiple");
    if (!multiple) return std::unexpected(multiple.error());
    auto directory = optional_flag(call, &o, "options", "directory");
    if (!directory) return std::unexpected(directory.error());
    spec.multiple = *multiple;
    spec.directory = *directory;
  }
  spec.parent_window = call.window();
  return spec;
}

class DialogPlugin final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "dialog"; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override { return scripts::alert_confirm; }

  // Every dialog answers from its done callback: the call waits there, the event loop does not.
  bool handle(Invoke& call) override {
    // An unknown command returns false without answering the call; a handled one returns true even
    // when it rejected the call.
    const std::string_view command = call.plugin_command();
    if (command == "message") {
      // The reply function turns the dialog's boolean into the answer: message always answers
      // null, while confirm and ask answer the boolean.
      show_message(call, MessageDialogSpec::Buttons::Ok, [](bool) { return Json(nullptr); });
    } else if (command == "confirm") {
      show_message(call, MessageDialogSpec::Buttons::OkCancel, [](bool ok) { return Json(ok); });
    } else if (command == "ask") {
      show_message(call, MessageDialogSpec::Buttons::YesNo, [](bool yes) { return Json(yes); });
    } else if (command == "open") {
      show_file(call, FileDialogSpec::Mode::Open);
    } else if (command == "save") {
      show_file(call, FileDialogSpec::Mode::Save);
    } else {
      return false;
    }
    return true;
  }

 private:
  static void show_message(Invoke& call, MessageDialogSpec::Buttons buttons, Json (*reply)(bool)) {
    if (!std::holds_alternative<Json>(call.body())) {
      call.reject(bad_arg(call, "message", "expected named arguments").display());
      return;
    }
    auto spec = message_spec(call, buttons);
    if (!spec) {
      call.reject(spec.error().display());
      return;
    }
    // The call moves into a shared pointer that the callback keeps, so it outlives handle and is
    // answered when the dialog closes; `call` must not be used after this move.
    auto pending = std::make_shared<Invoke>(std::move(call));
    pending->app().dialogs().show_message(*spec, [pending, reply](bool ok) { pending->resolve(reply(ok)); });
  }

  static void show_file(Invoke& call, FileDialogSpec::Mode mode) {
    auto spec = file_spec(call, mode);
    if (!spec) {
      call.reject(spec.error().display());
      return;
    }
    // The flag is copied into the callback, which keeps no copy of the spec.
    const bool many = spec->multiple;
    auto pending = std::make_shared<Invoke>(std::move(call));
    pending->app().dialogs().show_file(
        *spec, [pending, many](std::optional<std::vector<std::string>> paths) {
          // A cancel or an empty selection answers null; with `multiple` the answer is the whole
          // list, otherwise only the first path.
          if (!paths || paths->empty()) {
            pending->resolve(Json(nullptr));
          } else if (many) {
            pending->resolve(Json(*paths));
          } else {
            pending->resolve(Json(paths->front()));
          }
        });
  }
};

}  // namespace

// Each call makes a new plugin, owned by the caller.
std::unique_ptr<Plugin> init() { return std::make_unique<DialogPlugin>(); }

}  // namespace fw::plugins::dialog
