/*
 * Holds the application's state and the facades over it. Builder::build consumes the builder and
 * creates an AppState. It registers the framework's core modules and then the plugins, gives the
 * backend the page scripts and call key, and initializes each plugin. App::run hands that state to
 * the backend, which calls back through RuntimeEvents: on_ready creates the configured windows and
 * runs setup, and other callbacks report windows and pages changing or going away. AppHandle and
 * Window reach the same AppState through a pointer. request_exit acts only once and runs the
 * plugins' exit hooks unless startup failed.
 */
#include "fw/app.hpp"

#include <cstdlib>

#include "app_state.hpp"
#include "core_modules.hpp"
#include "fw/icon_folder.hpp"
#include "fw/log.hpp"

namespace fw {

namespace scripts {
// Defined elsewhere; it is always the first script of every page.
extern const std::string_view invoke;  // the internal page-side invoke function
}

// --- AppState ---------------------------------------------------------------------------------

AppState::AppState(std::shared_ptr<Backend> backend_, AppContext context_, PathResolver paths_)
    : backend(std::move(backend_)),
      context(std::move(context_)),
      paths(std::move(paths_)),
      key(CallKey::generate()),
      alive(std::make_shared<AppState*>(this)) {
  // The tray registry shares the backend and gets a folder derived from the app identifier.
  trays = std::make_shared<TrayRegistry>(*backend, runtime_folder(paths, context.settings.appIdentifier));
  origins.app_origins = context.settings.security.appOrigins;
}

// Setting *alive to null lets every InvokeReplyTarget that still holds the weak pointer see that
// the application is gone before it answers.
AppState::~AppState() {
  *alive = nullptr;
  // Resources are cleared first, while the windows and backend they came from still exist.
  resources = ResourceTable{};  // a page's native objects go before the windows and the backend
  // Windows and trays go before the backend that made them.
  menu_bars.clear();
  popups.clear();
  windows.clear();
  trays.reset();
}

// Creates each window whose descriptor is marked create. The first failure records startup_error,
// requests exit code 101 and stops, so neither assets setup nor the setup hook runs.
void AppState::on_ready() {
  auto app = handle();
  for (const auto& descriptor : context.settings.windows) {
    if (!descriptor.create) continue;
    auto window = WindowBuilder(app, descriptor).build();
    if (!window) {
      startup_error = Error{ErrorKind::Other, "Failed to setup app: " + window.error().display()};
      request_exit(101);
      return;
    }
  }
  if (context.assets) context.assets->setup();
  if (setup) {
    // A failing setup hook also ends the app with 101. App::run then returns this error instead of
    // the exit code.
    if (auto done = setup(app); !done) {
      startup_error = Error{ErrorKind::Other, "Failed to setup app: error encountered during setup hook: " +
                                                  done.error().display()};
      request_exit(101);
    }
  }
}

NativeWindow* AppState::find_window(std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

// Checks, in order, the label's form and its uniqueness, then creates the native window. Only
// after it is registered do the plugins and the created event see it.
Result<Window> AppState::create_window(WindowConfig config) {
  if (auto valid = check_window_label(config.label); !valid) return std::unexpected(valid.error());
  if (windows.contains(config.label))
    return fail(ErrorKind::Other, "a window with label `" + config.label + "` already exists");
  // A config without its own icon takes the app-wide window icon.
  if (!config.icon && context.windowIcon) config.icon = context.windowIcon;
  auto native = backend->create_window(config);
  if (!native) return std::unexpected(native.error());
  windows.emplace(config.label, std::move(*native));
  window_order.push_back(config.label);
  Window window(this, config.label);
  auto app = handle();
  for (auto& plugin : plugins) plugin->on_window_created(app, window);
  (void)bus.emit(window_events::created, Json{{"label", config.label}});
  return window;
}

// A label that is not registered is ignored, so a second report for the same window does nothing.
void AppState::on_window_destroyed(const std::string& label, const WindowGeometry& last) {
  auto it = windows.find(label);
  if (it == windows.end()) return;
  windows.erase(it);
  std::erase(window_order, label);
  menu_bars.erase(label);
  popups.erase(label);
  diagnostics.forget(label);
  // Its page went with it; then the pages that watch it hear.
  bus.webview_gone(label);
  drop_page_menus(label, std::nullopt);
  resources.webview_gone(label);
  // After the page's listeners have been dropped, emit_to below reaches only other pages'
  // listeners that target this label.
  refresh_menus();  // a menu of that page's that an icon showed has gone
  (void)bus.emit_to(label, window_events::destroyed, nullptr);
  auto app = handle();
  for (auto& plugin : plugins) plugin->on_window_destroyed(app, label, last);
  // Closing the last window ends the app with code 0, unless an exit is already under way.
  if (windows.empty() && !exiting) request_exit(0);
}

// Menus, listeners and resources of older generations of this webview are dropped, and any menu on
// show is handed over again.
void AppState::on_page_changed(const std::string& webview, std::uint64_t page) {
  drop_page_menus(webview, page);
  bus.page_changed(webview, page);
  resources.page_changed(webview, page);
  refresh_menus();
}

void AppState::on_window_changed(const std::string& label, const WindowChange& change) {
  // Changes for a window that is not registered are ignored.
  if (!windows.contains(label)) return;
  auto [event, payload] = window_event(change);
  (void)bus.emit_to(label, event, payload);
}

void AppState::run_exit_hooks() {
  // Plugins get no on_exit call when startup failed.
  if (startup_error) return;  // a start that failed leaves no state behind
  auto app = handle();
  for (auto& plugin : plugins) plugin->on_exit(app);
}

void AppState::request_exit(int code) {
  // Only the first request counts; later codes are ignored.
  if (exiting) return;
  exiting = true;
  // If the backend cannot take the request, the error is logged, the exit hooks run, and the
  // process ends at once.
  if (auto delivered = backend->request_exit(code); !delivered) {
    log::write(log::Level::Error, log::framework_target, "failed to exit: " + delivered.error().display());
    run_exit_hooks();
    std::exit(0);
  }
  run_exit_hooks();
}


// --- Builder ----------------------------------------------------------------------------------

Builder::Builder(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = handler;
  return *this;
}
Builder& Builder::setup(SetupHandler handler) {
  setup_ = handler;
  return *this;
}
Builder& Builder::paths(PathResolver resolver) {
  paths_ = std::move(resolver);
  return *this;
}

// Rvalue-qualified, so the builder is consumed. Without a backend or a usable one, no state is
// created.
Result<App> Builder::build(AppContext context) && {
  if (!backend_) return fail(ErrorKind::Runtime, "no windowing backend");
  if (auto usable = backend_->usable(); !usable) return std::unexpected(usable.error());
  // Without an explicit resolver, the system paths for the app identifier are used.
  PathResolver paths = paths_ ? std::move(*paths_) : PathResolver::system(context.settings.appIdentifier);
  auto state = std::make_unique<AppState>(std::move(backend_), std::move(context), std::move(paths));
  // The framework's own modules come first, then the plugins in registration order.
  state->plugins = modules::core_modules(plugins_);
  for (auto& plugin : plugins_) state->plugins.push_back(std::move(plugin));
  state->invoke_handler = invoke_handler_;
  state->setup = setup_;

  // Every page gets the internal invoke function first, then the page API, then the plugins'
  // scripts in registration order.
  PageScripts page;
  page.scripts.push_back(scripts::invoke);
  if (state->context.settings.globalApiInjection && state->context.globalApiScripts)
    for (auto script : *state->context.globalApiScripts) page.scripts.push_back(script);
  for (const auto& plugin : state->plugins)
    if (auto script = plugin->page_script()) page.scripts.push_back(*script);
  // Pages receive the call key as hex.
  page.call_key = state->key.hex();
  page.max_request_bytes = JsonLimits{}.max_bytes;
  state->backend->set_page_scripts(std::move(page));
  state->backend->set_application_id(state->context.settings.appIdentifier);
  state->backend->set_assets(state->context.assets.get());

  auto app = state->handle();
  for (auto& plugin : state->plugins) {
    const Json* settings = state->context.settings.pluginSettings.find(plugin->name());
    static const Json null_settings;
    // A plugin with no entry in pluginSettings gets a null Json. The first plugin that fails
    // aborts the build, and the state built so far is destroyed.
    if (auto ok = plugin->initialize(app, settings ? *settings : null_settings); !ok)
      return fail(ErrorKind::Other, "failed to initialize plugin `" + std::string(plugin->name()) +
                                        "`: " + ok.error().display());
  }
  return App(std::move(state));
}

// --- App ----------------------------------------------------------------------------------------

App::App(std::unique_ptr<AppState> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

// The backend runs until exit; a recorded startup error takes the place of its exit code.
Result<int> App::run() {
  int code = state_->backend->run(*state_);
  if (state_->startup_error) return std::unexpected(*state_->startup_error);
  return code;
}

AppHandle App::handle() const { return state_->handle(); }
RuntimeEvents& App::events() const { return *state_; }
Backend& App::backend() const { return *state_->backend; }
const std::optional<Error>& App::startup_error() const { return state_->startup_error; }

// --- AppHandle ----------------------------------------------------------------------------------

std::optional<Window> AppHandle::get_window(std::string_view label) const {
  // Yields a Window only when the label is registered at the time of the call.
  if (!state_->find_window(label)) return std::nullopt;
  return Window(state_, std::string(label));
}

// Returns a copy of the creation order, so later window changes do not alter it.
std::vector<std::string> AppHandle::window_labels() const { return state_->window_order; }

void AppHandle::exit(int code) const { state_->request_exit(code); }

const AppContext& AppHandle::context() const { return state_->context; }
const PathResolver& AppHandle::paths() const { return state_->paths; }

const ScopeRecord* AppHandle::global_scope(std::string_view module) const {
  return state_->context.authority.global_scope(module);
}

DialogService& AppHandle::dialogs() const { return state_->backend->dialogs(); }
EventBus& AppHandle::event_bus() const { return state_->bus; }
ResourceTable& AppHandle::resources() const { return state_->resources; }
void AppHandle::provide_scoped_files(std::shared_ptr<const ScopedFiles> files) const {
  state_->scoped_files = std::move(files);
}
const ScopedFiles* AppHandle::scoped_files() const { return state_->scoped_files.get(); }
TrayRegistry& AppHandle::trays() const { return *state_->trays; }
Backend& AppHandle::backend() const { return *state_->backend; }

}  // namespace fw
