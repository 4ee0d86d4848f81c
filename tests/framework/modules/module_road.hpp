#pragma once
// A headless application whose windows may call every granted command of the core modules; a call
// goes the whole road and its answer comes back as "ok: JSON" or "err: text".
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless_app.hpp"

namespace fw::testing {

// The keys that the program grants for app, path, window, webview, event, resources and tray, one command
// each of app and window that no grant admits (so they are not built), and the command of a test's own
// plugin that makes resources.
inline const std::vector<std::string> module_commands = {
    "plugin:app|version",           "plugin:app|name",
    "plugin:app|identifier",        "plugin:app|framework_version",
    "plugin:app|bundle_type",       "plugin:app|supports_multiple_windows",
    "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:app|app_hide",          "plugin:path|resolve_directory",
    "plugin:path|resolve",          "plugin:path|normalize",
    "plugin:path|join",             "plugin:path|dirname",
    "plugin:path|extname",          "plugin:path|basename",
    "plugin:path|is_absolute",
    "plugin:window|set_always_on_top", "plugin:webview|create_webview_window",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position", "plugin:webview|webview_size",
    "plugin:event|listen",           "plugin:event|unlisten",
    "plugin:event|emit",             "plugin:event|emit_to",
    "plugin:resources|close",        "plugin:maker|make",
    "plugin:tray|new",               "plugin:tray|get_by_id",
    "plugin:tray|remove_by_id",      "plugin:tray|set_icon",
    "plugin:tray|set_menu",          "plugin:tray|set_tooltip",
    "plugin:tray|set_title",         "plugin:tray|set_visible",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template", "plugin:tray|set_show_menu_on_left_click"};

// The window module's granted keys.
inline const std::vector<std::string> window_commands = {
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
    "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable",
    "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
    "monitor_from_point", "outer_position", "outer_size", "primary_monitor", "scale_factor",
    "scene_identifier", "set_focus", "set_fullscreen", "set_position", "set_size", "set_title", "theme",
    "title", "unmaximize", "unminimize"};

inline std::vector<std::string> granted_commands() {
  auto all = module_commands;
  for (const auto& command : window_commands) all.push_back("plugin:window|" + command);
  return all;
}

class ModuleRoad {
 public:
  // `paths`: the folders of path variables, in place of the system's.
  explicit ModuleRoad(std::vector<std::unique_ptr<Plugin>> plugins = {}, std::optional<PathResolver> paths = {})
      : ModuleRoad(granted_commands(), std::move(plugins), std::move(paths)) {}
  // Grants these commands instead.
  ModuleRoad(const std::vector<std::string>& commands, std::vector<std::unique_ptr<Plugin>> plugins,
             std::optional<PathResolver> paths = {})
      : h(make_context(grants_for(commands, {"main", "map_*"})), [&](Builder& builder) {
          for (auto& plugin : plugins) builder.plugin(std::move(plugin));
          if (paths) builder.paths(std::move(*paths));
        }) {
    h.start();
  }

  // Sends one call from the page that `window` shows and gives its answer.
  std::string call(const std::string& command, const Json& args, const std::string& window = "main") {
    Json request{{"id", "c" + std::to_string(++calls_)}, {"cmd", command}, {"args", args}};
    h.backend->call(window, request.dump());
    h.backend->drain();
    const auto& replies = h.backend->replies(window);
    if (replies.empty() || replies.back().id != request["id"]) return "(no answer)";
    const auto& reply = replies.back();
    if (reply.ok) return "ok: " + reply.payload;
    return "err: " + Json::parse(reply.payload).get<std::string>();
  }

  HeadlessApp h;

 private:
  int calls_ = 0;
};

// The answer to an event name that breaks the rule.
inline const std::string event_rule = "err: Event names must not be empty and must only include alphanumeric "
                                      "characters, `-`, `/`, `:` and `_`.";

// One row of a module's table: a call and its answer. An invalid-args answer that ends in ": " is
// matched up to there: the rest is the JSON reader's own wording of the type error.
struct ModuleCase {
  const char* name;
  const char* command;
  Json args;
  std::string answer;
};

inline bool answers(const std::string& actual, const std::string& expected) {
  if (expected.ends_with(": ")) return actual.starts_with(expected);
  return actual == expected;
}

inline std::string case_name(const ::testing::TestParamInfo<ModuleCase>& info) { return info.param.name; }

}  // namespace fw::testing
