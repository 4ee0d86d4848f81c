#pragma once
// A plugin: a named module that pages call as "plugin:NAME|COMMAND", with an optional page script
// injected into every page, and hooks into the application's life.
#include <optional>
#include <string>
#include <string_view>

#include "fw/error.hpp"
#include "fw/invoke.hpp"
#include "fw/json.hpp"
#include "fw/runtime.hpp"

namespace fw {

class AppHandle;
class Window;

class Plugin {
 public:
  virtual ~Plugin() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // An initialisation script run in every page that any web view loads, or nothing.
  [[nodiscard]] virtual std::optional<std::string_view> page_script() const { return std::nullopt; }
  // Called in registration order when the application is built; `settings` is the plugin's entry of
  // the settings' pluginSettings, or null.
  virtual Result<void> initialize(AppHandle& app, const Json& settings) {
    (void)app;
    (void)settings;
    return {};
  }
  // Serves one admitted call whose command part is call.plugin_command(). Returns false when the
  // plugin has no such command (the framework answers "Command {} not found").
  virtual bool handle(Invoke& call) = 0;
  // A window was created (the window-state plugin restores geometry here).
  virtual void on_window_created(AppHandle& app, Window& window) {
    (void)app;
    (void)window;
  }
  // A window is gone; `last` is its final geometry.
  virtual void on_window_destroyed(AppHandle& app, const std::string& label, const WindowGeometry& last) {
    (void)app;
    (void)label;
    (void)last;
  }
  // The application is about to exit; windows still exist.
  virtual void on_exit(AppHandle& app) { (void)app; }
};

}  // namespace fw
