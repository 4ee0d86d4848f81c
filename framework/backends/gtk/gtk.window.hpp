#pragma once
// One native window: a GtkWindow holding one WebKitWebView with a user content manager of its own.
//
// The bridge: page-world scripts hand each call to a script of an isolated world (a DOM event carries
// the JSON text); that script, injected into top-level documents only, posts it with the call key
// and its page generation to the one message handler, registered in that world only. Where the
// page channel's module is loaded (gtk.page_channel.hpp), the page world sends the call itself as
// a user message of the web view, with the key and generation that the module reads from the
// bridge's world of the same top-level document. The origin of
// a call is what was recorded when the current page was committed, never the view's URI at call
// time. The window hands each posted text to the framework as it is, with a reply token of the
// backend's (fw::gtk::Backend holds the message replies); the answer is the framework's text, a
// string value, never script. The replies of a page that is replaced are let go unanswered.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fw/glib_owner.hpp"
#include "fw/runtime.hpp"
#include "gtk.menu.hpp"

namespace fw::gtk {

class Backend;

class Window final : public NativeWindow {
 public:
  // Creates the native window and loads config.page_url; shows an "Error" dialog and fails when the web
  // view cannot be made.
  static Result<std::unique_ptr<Window>> create(Backend& backend, const WindowConfig& config);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Result<void> focus() override;
  [[nodiscard]] WindowGeometry geometry() const override;
  void set_geometry(const WindowGeometry& geometry) override;
  void close() override;
  [[nodiscard]] WindowFacts facts() const override;
  void set_title(const std::string& title) override;
  void set_outer_position(std::int32_t x, std::int32_t y) override;
  void set_inner_size(std::int32_t width, std::int32_t height) override;
  void set_maximized(bool maximized) override;
  void set_minimized(bool minimized) override;
  void set_fullscreen(bool fullscreen) override;
  Result<void> toggle_devtools() override;
  // Menus (gtk.window_menu.cpp).
  void set_menu_bar(const std::optional<MenuSnapshot>& menu) override;
  void popup_menu(const MenuSnapshot& menu, std::optional<std::pair<std::int32_t, std::int32_t>> at) override;
  void update_popup(const MenuSnapshot& menu) override;
  void edit(PredefinedItem command) override;
  void show_about(const AboutMetadata& about) override;
  // Hands a text to the bridge of the page of generation `page`, which passes it on to the page
  // world; another page drops it.
  void push(std::uint64_t page, const std::string& text);
  // Tells the framework that the theme is now dark or light (GTK's settings are the process's).
  void report_theme(bool dark);

 private:
  Window(Backend& backend, std::string label);
  void install_scripts();
  void replace_bridge_script();
  [[nodiscard]] WindowGeometry current() const;
  void refresh_geometry();
  void on_load_changed(WebKitLoadEvent event);
  void on_load_failed(const char* uri);
  [[nodiscard]] bool committed_page_is_local() const;
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void on_call(WebKitUserMessage* message);
  void on_destroyed();
  // Window changes for the framework (gtk.window_events.cpp).
  void watch_changes();
  void stop_watching();
  void report(const WindowChange& change);
  void report_configured();
  void report_scale();
  // The menu bar's height (0 without one) and the web view's part of the window's size, in
  // logical pixels: a menu bar takes its height from the window and gives it back.
  [[nodiscard]] int menu_bar_height() const;
  void web_view_size(int* width, int* height) const;
  void make_menus();
  void drop_popup();

  static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer self);
  static gboolean policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer self);
  static gboolean message_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  static gboolean user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  static GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean permission_cb(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static gboolean state_cb(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean delete_cb(GtkWidget*, GdkEvent*, gpointer self);
  static void destroy_cb(GtkWidget*, gpointer self);
  static gboolean inspector_closed_cb(WebKitWebInspector*, gpointer self);
  static gboolean configured_cb(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean focus_cb(GtkWidget*, GdkEventFocus* event, gpointer self);
  static void scale_cb(GObject*, GParamSpec*, gpointer self);

  Backend& backend_;
  std::string label_;
  GtkWindow* window_ = nullptr;  // null once destroyed
  WebKitWebView* view_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;   // above the web view, hidden until the window has a menu
  glib::Object<GtkWidget> popup_;   // the latest pop-up menu, attached to the web view
  GtkAccelGroup* accelerators_ = nullptr;  // the menu bar's
  std::shared_ptr<const MenuActivate> activate_;  // reports the menus' choices while the window lives
  WebKitUserContentManager* content_ = nullptr;
  WebKitUserScript* bridge_ = nullptr;
  std::uint64_t pending_page_ = 1;   // the generation the next document will carry
  std::uint64_t committed_page_ = 0;
  std::string committed_url_;  // "" for an error page: no origin at all
  std::optional<std::string> failed_uri_;  // the address whose load failed, until the next commit
  bool first_load_ = true;
  bool inspector_open_ = false;
  bool maximizable_ = true;
  bool minimizable_ = true;
  GdkWindowState state_ = GdkWindowState(0);
  guint show_source_ = 0;  // the pending first show of a new window
  WindowGeometry last_;
  // What the framework last heard, in physical pixels.
  std::optional<WindowMoved> reported_position_;
  std::optional<WindowResized> reported_size_;
  int reported_scale_ = 0;
  guint configured_source_ = 0;  // the pending report of a configure event
};

}  // namespace fw::gtk
