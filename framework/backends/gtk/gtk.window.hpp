#pragma once
// One native window: a GtkWindow holding one WebKitWebView with a user content manager of its own.
//
// The bridge: page-world scripts hand each call to a script of an isolated world (a DOM event carries
// the JSON text); that script, injected into top-level documents only, posts it with the call key
// and its page generation to the one message handler, registered in that world only. The origin of
// a call is what was recorded when the current page was committed, never the view's URI at call
// time. Replies go back into the isolated world as arguments of a function call, never as script.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

#include "fw/runtime.hpp"

namespace fw::gtk {

class Backend;

class Window final : public NativeWindow {
 public:
  // Creates the native window and loads config.url; shows an "Error" dialog and fails when the web
  // view cannot be made.
  static Result<std::unique_ptr<Window>> create(Backend& backend, const WindowConfig& config);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Result<void> focus() override;
  [[nodiscard]] WindowGeometry geometry() const override;
  void set_geometry(const WindowGeometry& geometry) override;
  void reply(std::uint64_t page, std::string_view id, bool ok, std::string_view payload_json) override;
  void close() override;

 private:
  Window(Backend& backend, std::string label);
  void install_scripts();
  void replace_bridge_script();
  [[nodiscard]] WindowGeometry current() const;
  void refresh_geometry();
  void on_load_changed(WebKitLoadEvent event);
  void on_message(WebKitJavascriptResult* result);
  void on_destroyed();

  static void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean permission_cb(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static gboolean state_cb(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean delete_cb(GtkWidget*, GdkEvent*, gpointer self);
  static void destroy_cb(GtkWidget*, gpointer self);

  Backend& backend_;
  std::string label_;
  GtkWindow* window_ = nullptr;  // null once destroyed
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitUserScript* bridge_ = nullptr;
  std::uint64_t pending_page_ = 1;   // the generation the next document will carry
  std::uint64_t committed_page_ = 0;
  std::string committed_url_;
  bool first_load_ = true;
  GdkWindowState state_ = GdkWindowState(0);
  WindowGeometry last_;
};

}  // namespace fw::gtk
