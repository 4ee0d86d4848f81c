#pragma once
// The application's state behind App, AppHandle and Window: the registries of windows and trays,
// the plugins, the callbacks, and the road of a page call. Framework-internal.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "fw/app.hpp"
#include "fw/call_key.hpp"
#include "fw/events.hpp"
#include "fw/origin.hpp"
#include "fw/resources.hpp"
#include "fw/tray.hpp"
#include "fw/tray_registry.hpp"

namespace fw {

// Where the answer of one call goes. Shared by an Invoke and its moved-to copies; `alive` tells
// whether the application still exists.
struct InvokeReplyTarget {
  std::weak_ptr<AppState*> app;
  ReplyToken token;
  std::string id;
  std::uint64_t page = 0;  // the generation of the calling page
  std::string page_url;    // and its address, as recorded when it was committed
};

struct AppState final : RuntimeEvents {
  AppState(std::shared_ptr<Backend> backend, AppContext context, PathResolver paths);
  ~AppState() override;

  // RuntimeEvents
  void on_ready() override;
  void on_window_destroyed(const std::string& label, const WindowGeometry& last) override;
  void on_page_message(const PageMessage& message) override;
  void on_page_changed(const std::string& webview, std::uint64_t page) override;
  void on_window_changed(const std::string& label, const WindowChange& change) override;
  void on_menu_activated(const MenuActivation& activation) override;
  void on_tray_click(const std::string& tray_id, const TrayClick& click) override { trays->click(tray_id, click); }
  void on_exit_requested(int code) override { request_exit(code); }
  [[nodiscard]] bool is_local_page(std::string_view page_url) const override {
    return std::holds_alternative<LocalOrigin>(classify_origin(page_url, origins));
  }

  Result<Window> create_window(WindowConfig config);
  NativeWindow* find_window(std::string_view label);
  void request_exit(int code);
  // Answers a call: the reply text goes to the post that the call came with.
  void answer(const InvokeReplyTarget& target, bool ok, std::string_view payload_json);
  AppHandle handle() { return AppHandle(this); }

  // The user chose `node` of a menu shown in `window` (or in a tray, whose handler is `fallback`): a
  // Check item flips, a predefined item does its work, and the node's handler, or else the tray's, runs.
  void activate_menu_node(MenuNode& node, MenuEventHandler fallback, std::string_view window);
  // Hands every shown menu that changed since it was last handed over to the backend again.
  void refresh_menus();

  std::shared_ptr<Backend> backend;
  AppContext context;
  PathResolver paths;
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler invoke_handler = nullptr;
  SetupHandler setup = nullptr;
  CallKey key;
  OriginPolicy origins;
  RoadDiagnostics diagnostics;
  EventBus bus{*backend};
  ResourceTable resources;
  std::shared_ptr<const ScopedFiles> scoped_files;

  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows;
  std::vector<std::string> window_order;  // creation order of the open windows
  std::shared_ptr<TrayRegistry> trays;
  // The menu a window shows: its menu bar, or its latest pop-up, and what the backend shows of it.
  struct ShownMenu {
    std::shared_ptr<MenuNode> root;
    MenuSnapshot shown;
    std::optional<PageRef> owner;  // the page that set it, with which it ends
  };
  // The page `page` of `webview` is gone, or every page of it for nullopt: the menus it set go.
  void drop_page_menus(std::string_view webview, std::optional<std::uint64_t> current_page);
  std::map<std::string, ShownMenu, std::less<>> menu_bars;
  std::map<std::string, ShownMenu, std::less<>> popups;
  std::optional<Error> startup_error;
  bool exiting = false;
  std::shared_ptr<AppState*> alive;

 private:
  void route(const PageMessage& message, std::string_view request);
  // Lets the post go unanswered and says why on standard error.
  void drop(const PageMessage& message, std::string_view why);
  void run_exit_hooks();
};

}  // namespace fw
