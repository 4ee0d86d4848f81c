// The `app` module. Identity answers come from the settings, falling back on the package
// descriptor; listeners are kept per page and end with it: with the window, or as soon as a later
// page of the same window calls (a page's calls only ever come from the page its window shows).
#include "fw/modules/app.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "event_name.hpp"
#include "fw/app.hpp"
#include "fw/version.hpp"

namespace fw::modules::app {
namespace {

struct Identity {
  std::string name;
  std::string version;
  std::string identifier;
};

Identity identity_of(const AppContext& context) {
  const auto& settings = context.settings;
  const auto& package = context.package;
  return Identity{settings.appName.empty() ? package.name : settings.appName,
                  settings.appVersion.empty() ? package.version.str() : settings.appVersion,
                  settings.appIdentifier};
}

struct Listener {
  std::string window;
  std::uint64_t page = 0;
  std::string event;
  double handler = 0;  // the page's callback id, for the day an application event fires here
};

class AppModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "app"; }

  Result<void> initialize(AppHandle& app, const Json& settings) override {
    (void)settings;
    identity_ = identity_of(app.context());
    return {};
  }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "version") call.resolve(identity_.version);
    else if (command == "name") call.resolve(identity_.name);
    else if (command == "identifier") call.resolve(identity_.identifier);
    else if (command == "framework_version") call.resolve(std::string(framework_version));
    else if (command == "bundle_type") call.resolve(nullptr);  // the program is not run from a bundle
    else if (command == "supports_multiple_windows") call.resolve(true);
    else if (command == "register_listener") call.answer(register_listener(call));
    else if (command == "remove_listener") call.answer(remove_listener(call));
    else return false;
    return true;
  }

  void on_window_destroyed(AppHandle& app, const std::string& label, const WindowGeometry& last) override {
    (void)app;
    (void)last;
    std::erase_if(listeners_, [&](const auto& entry) { return entry.second.window == label; });
  }

 private:
  // Drops the listeners of the window's earlier pages.
  void forget_gone_pages(const Invoke& call) {
    std::erase_if(listeners_, [&](const auto& entry) {
      return entry.second.window == call.window() && entry.second.page != call.page();
    });
  }

  Result<Json> register_listener(const Invoke& call) {
    auto event = call.text_arg("event");
    if (!event) return std::unexpected(event.error());
    auto handler = call.number_arg("handler");
    if (!handler) return std::unexpected(handler.error());
    if (auto ok = check_event_name(*event); !ok) return std::unexpected(ok.error());
    forget_gone_pages(call);
    const auto held = std::count_if(listeners_.begin(), listeners_.end(), [&](const auto& entry) {
      return entry.second.window == call.window();
    });
    if (static_cast<std::size_t>(held) >= max_listeners_per_page)
      return fail(ErrorKind::Other, "a page can hold at most " + std::to_string(max_listeners_per_page) +
                                        " application listeners");
    const std::uint64_t id = ++last_id_;
    listeners_.emplace(id, Listener{call.window(), call.page(), std::move(*event), *handler});
    return Json(id);
  }

  Result<Json> remove_listener(const Invoke& call) {
    auto event = call.text_arg("event");
    if (!event) return std::unexpected(event.error());
    auto id = call.number_arg("id");
    if (!id) return std::unexpected(id.error());
    forget_gone_pages(call);
    auto found = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& entry) {
      return static_cast<double>(entry.first) == *id && entry.second.window == call.window() &&
             entry.second.event == *event;
    });
    if (found == listeners_.end())
      return fail(ErrorKind::Other,
                  "this page has no listener of `" + *event + "` with id " + call.find_arg("id")->dump());
    listeners_.erase(found);
    return Json(nullptr);
  }

  Identity identity_;
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t last_id_ = 0;
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<AppModule>(); }

}  // namespace fw::modules::app
