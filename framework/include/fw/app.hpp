#pragma once
// The application: a Builder collects plugins and callbacks, takes the generated AppContext and
// builds an App; App::run runs the event loop on the calling (UI) thread until an exit request or
// until the last window has closed.
//
//   fw::Builder builder(fw::gtk::make_backend());   // or a headless backend in tests
//   builder.plugin(std::make_unique<MyPlugin>()).invoke_handler(&dispatch).setup(&setup);
//   auto app = std::move(builder).build(std::move(context));
//   if (!app) { ... app.error().display() ... }
//   auto code = app->run();   // the exit code, or the setup failure
//
// An AppHandle is what callbacks and plugins get: windows by label, the exit request, the context.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/context.hpp"
#include "fw/error.hpp"
#include "fw/events.hpp"
#include "fw/invoke.hpp"
#include "fw/paths.hpp"
#include "fw/plugin.hpp"
#include "fw/resources.hpp"
#include "fw/runtime.hpp"
#include "fw/scoped_files.hpp"
#include "fw/window.hpp"

namespace fw {

struct AppState;
class TrayRegistry;

class AppHandle {
 public:
  explicit AppHandle(AppState* state) : state_(state) {}

  // The window with exactly this label, or nothing.
  [[nodiscard]] std::optional<Window> get_window(std::string_view label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;

  // Requests the event loop to end with `code`. When the request cannot be delivered, writes the
  // Error record "failed to exit: {}", runs the exit clean-up and ends the process with code 0.
  void exit(int code) const;

  [[nodiscard]] const AppContext& context() const;
  // The application's path resolver, made once when it was built: the path module, the file scope
  // and the plugins resolve path variables through it.
  [[nodiscard]] const PathResolver& paths() const;
  // The global scope of a module (such as "fs"), or nothing; a view into the access authority.
  [[nodiscard]] const ScopeRecord* global_scope(std::string_view module) const;
  [[nodiscard]] DialogService& dialogs() const;
  // The listeners of pages, and what emits to them.
  [[nodiscard]] EventBus& event_bus() const;
  // The native objects that pages hold by resource id.
  [[nodiscard]] ResourceTable& resources() const;
  // The file scope that a plugin gave for reading the user's files, or nothing (then no file is read).
  void provide_scoped_files(std::shared_ptr<const ScopedFiles> files) const;
  [[nodiscard]] const ScopedFiles* scoped_files() const;
  // The tray icons, the program's own and those that pages made.
  [[nodiscard]] TrayRegistry& trays() const;
  [[nodiscard]] Backend& backend() const;

  [[nodiscard]] AppState* state() const { return state_; }

 private:
  AppState* state_;
};

// The setup step, run once when the application is ready; it captures nothing.
using SetupHandler = Result<void> (*)(AppHandle& app);

class App;

class Builder {
 public:
  // The windowing backend is the caller's choice: GTK in the executable, headless in unit tests
  // (which may keep a pointer of their own to read it after the application has gone).
  explicit Builder(std::shared_ptr<Backend> backend);

  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHandler handler);
  // The folders that path variables name, in place of the running system's (tests point them at
  // fixed places); by default the system's, for the application's identifier.
  Builder& paths(PathResolver resolver);

  // Takes over the context and initialises the plugins in registration order.
  Result<App> build(AppContext context) &&;

  [[nodiscard]] const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  [[nodiscard]] InvokeHandler invoke_handler() const { return invoke_handler_; }
  [[nodiscard]] SetupHandler setup_handler() const { return setup_; }
  [[nodiscard]] Backend& backend() const { return *backend_; }

 private:
  std::shared_ptr<Backend> backend_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  InvokeHandler invoke_handler_ = nullptr;
  SetupHandler setup_ = nullptr;
  std::optional<PathResolver> paths_;
};

class App {
 public:
  explicit App(std::unique_ptr<AppState> state);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  // Runs the event loop. Returns the exit code, or the error that stopped start-up when the
  // application became ready ("Failed to setup app: ...").
  Result<int> run();

  [[nodiscard]] AppHandle handle() const;
  // For backends that tests drive step by step (the headless one): the framework's event sink.
  [[nodiscard]] RuntimeEvents& events() const;
  [[nodiscard]] Backend& backend() const;
  // Set once start-up has failed at the ready step.
  [[nodiscard]] const std::optional<Error>& startup_error() const;

 private:
  std::unique_ptr<AppState> state_;
};

}  // namespace fw
