#pragma once
// The GTK backend's internals: one Backend per process, owning the main loop, the page scripts, the
// registry of live native windows (by label, for dialog parents).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fw/runtime.hpp"

namespace fw::gtk {

class GtkDialogs;
class Window;

class Backend final : public fw::Backend {
 public:
  Backend();
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  [[nodiscard]] std::string_view name() const override { return "gtk"; }
  [[nodiscard]] Result<void> usable() const override;
  void set_page_scripts(PageScripts scripts) override;
  void set_application_id(std::string_view identifier) override;
  void set_assets(const AssetTable* assets) override;
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config) override;
  Result<std::unique_ptr<NativeTray>> create_tray(const TrayConfig& config) override;
  DialogService& dialogs() override;
  int run(RuntimeEvents& events) override;
  Result<void> request_exit(int code) override;
  void post(std::function<void()> task) override;
  [[nodiscard]] std::vector<WorkArea> work_areas() const override;
  void reply(ReplyToken token, std::string text) override;
  [[nodiscard]] std::vector<MonitorInfo> monitors() const override;
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() const override;
  void push(std::string_view webview, std::uint64_t page, std::string text) override;

  // --- for the backend's own objects ---
  [[nodiscard]] bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  void require_ui_thread(const char* what) const;
  [[nodiscard]] RuntimeEvents* events() const { return events_; }
  [[nodiscard]] const std::vector<std::string>& page_scripts() const { return scripts_; }
  [[nodiscard]] const std::string& call_key() const { return call_key_; }
  [[nodiscard]] std::size_t max_request_bytes() const { return max_request_bytes_; }
  // Keeps a post's message reply until the framework answers it; the token names it.
  ReplyToken hold_post(Window& window, WebKitScriptMessageReply* reply, JSCContext* context);
  // The same for a call that came through the page channel, answered by a reply to its message.
  ReplyToken hold_call(Window& window, WebKitUserMessage* message);
  // Lets the window's unanswered posts go (its page was replaced, or it is gone).
  void let_go_posts(const Window& window);
  void register_window(const std::string& label, GtkWindow* window, Window* owner);
  // Starts following the desktop's theme (once), to tell every window when it turns dark or light.
  void watch_theme();
  void unregister_window(const std::string& label, GtkWindow* window);
  [[nodiscard]] GtkWindow* find_window(const std::optional<std::string>& label) const;
  // The web context of every window, with the local scheme and the download policy installed on
  // first use.
  WebKitWebContext* web_context();

 private:
  std::thread::id ui_thread_;
  bool gtk_ready_ = false;
  std::vector<std::string> scripts_;
  std::string call_key_;
  std::size_t max_request_bytes_ = 0;
  // A bridge's post (reply and context) or a channel's call (message).
  struct HeldPost {
    const Window* window;
    WebKitScriptMessageReply* reply;
    JSCContext* context;  // the answer's string value is made in the message's context
    WebKitUserMessage* message;
  };
  std::unordered_map<std::uint64_t, HeldPost> posts_;  // by reply token
  std::uint64_t next_token_ = 1;
  std::map<std::string, Window*, std::less<>> views_;
  RuntimeEvents* events_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::optional<int> exit_code_;
  std::map<std::string, GtkWindow*, std::less<>> windows_;
  std::unique_ptr<GtkDialogs> dialogs_;
  const AssetTable* assets_ = nullptr;
  bool context_ready_ = false;
  std::optional<bool> dark_;  // the theme last seen, once watched
};

}  // namespace fw::gtk
