#pragma once
// The headless backend: windows, web views, tray icons, dialogs and the event loop held in memory.
// Deterministic and driven by tests: a test acts as the user (close, minimise, hide or cover a
// window, click a tray menu item, answer a dialog), as a page (send a call, navigate), steps or
// drains the loop, and reads what every window shows.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fw/runtime.hpp"

namespace fw::headless {

// An answer as the page read it.
struct Reply {
  std::uint64_t page;
  std::string id;
  bool ok;
  std::string payload;  // JSON text, members in the order the framework wrote them
  std::string text;     // the whole reply text
};

struct WindowState {
  WindowConfig config;
  std::uint64_t serial = 0;  // creation order
  std::string url;           // what the web view shows now
  std::uint64_t page = 1;    // generation of the committed page
  WindowGeometry geometry;
  bool minimized = false;
  bool hidden = false;
  bool open = true;
  bool devtools_open = false;
  // The answers the page received: read as the page reads them when a test asks (replies()).
  mutable std::vector<Reply> replies;
  mutable std::vector<std::pair<std::uint64_t, std::string>> unread_replies;  // page, text
  std::vector<std::string> pushes;  // texts pushed to the page, for the page committed now
  double scale_factor = 1;
  // The menus the window shows: its menu bar and its open pop-up (and where it popped up).
  std::optional<MenuSnapshot> menu_bar;
  std::optional<MenuSnapshot> popup;
  std::optional<std::pair<std::int32_t, std::int32_t>> popup_at;
  std::vector<PredefinedItem> edits;  // editing commands run in the web view
  std::optional<AboutMetadata> about;  // the About dialog last shown
};

struct TrayState {
  TrayConfig config;
  bool alive = true;
};

struct DialogRecord {
  std::optional<MessageDialogSpec> message;
  std::optional<FileDialogSpec> file;
};

class Backend final : public fw::Backend {
 public:
  Backend();
  ~Backend() override;

  // fw::Backend
  [[nodiscard]] std::string_view name() const override { return "headless"; }
  void set_page_scripts(PageScripts scripts) override;
  void set_application_id(std::string_view identifier) override { application_id_ = identifier; }
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config) override;
  Result<std::unique_ptr<NativeTray>> create_tray(const TrayConfig& config) override;
  DialogService& dialogs() override;
  int run(RuntimeEvents& events) override;
  Result<void> request_exit(int code) override;
  void post(std::function<void()> task) override;
  [[nodiscard]] std::vector<WorkArea> work_areas() const override { return work_areas_; }
  void reply(ReplyToken token, std::string text) override;
  [[nodiscard]] std::vector<MonitorInfo> monitors() const override { return monitors_; }
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() const override {
    return cursor_;
  }
  void push(std::string_view webview, std::uint64_t page, std::string text) override;

  // --- driving the loop ---
  // Reports on_ready (once), without entering a blocking loop.
  void start(RuntimeEvents& events);
  // Runs queued tasks until none is left (or the loop ended). Returns false once it has ended.
  bool drain();
  [[nodiscard]] bool ended() const { return exit_code_.has_value(); }
  [[nodiscard]] std::optional<int> exit_code() const { return exit_code_; }
  // Actions that run() performs, one each time the loop is idle; when none is left and nothing is
  // queued, run() ends with stalled_exit_code so that a test can never hang.
  void script(std::function<void()> action);

  // --- what the backend holds ---
  [[nodiscard]] const PageScripts& page_scripts() const { return scripts_; }
  [[nodiscard]] const std::string& application_id() const { return application_id_; }
  [[nodiscard]] const WindowState* window(std::string_view label) const;  // open windows only
  [[nodiscard]] std::vector<std::string> open_windows() const;             // creation order
  [[nodiscard]] std::size_t windows_created() const { return next_serial_; }
  // The window in front (the last one focused or created, not minimised or hidden), or "".
  [[nodiscard]] std::string front_window() const;
  [[nodiscard]] std::vector<const TrayState*> trays() const;
  [[nodiscard]] const std::vector<DialogRecord>& dialogs_shown() const { return dialogs_shown_; }

  // --- the user ---
  void close_window(const std::string& label);
  void minimize(const std::string& label);
  void hide(const std::string& label);
  // Another application's window comes to the front.
  void cover_all();
  // The monitors change (at first one 1920 x 1080 monitor whose work area is all of it).
  void set_work_areas(std::vector<WorkArea> areas) { work_areas_ = std::move(areas); }
  // The window manager and the desktop: each reports the change as the GTK backend does. A move or
  // resize changes the geometry; a report that changes nothing is not made.
  void move_window(const std::string& label, std::int32_t x, std::int32_t y);
  void resize_window(const std::string& label, std::uint32_t width, std::uint32_t height);
  void change_focus(const std::string& label, bool focused);
  void change_scale(const std::string& label, double scale_factor);
  void change_theme(bool dark);  // for every window
  void click_menu_item(const std::string& item_id);  // on the first live tray holding the item
  // Chooses the enabled entry with this id in the window's open pop-up (which closes) or else in its
  // menu bar; false when there is none.
  bool choose_window_menu_item(const std::string& label, const std::string& item_id);
  // A click on the live tray icon `tray_id` itself.
  void click_tray(const std::string& tray_id, TrayClick click = {});
  // Answers the oldest open dialog: message dialogs with `ok`, file dialogs with `paths`.
  bool answer_dialog(bool ok, std::optional<std::vector<std::string>> paths = std::nullopt);
  [[nodiscard]] std::size_t open_dialogs() const { return pending_dialogs_.size(); }

  // --- the page ---
  // Sends a call from the page committed in `window` as its bridge does: the request with this
  // run's call key (or `key`) and the page's generation (or `page`).
  void call(const std::string& window, std::string_view request_json, std::optional<std::string> key = {},
            std::optional<std::uint64_t> page = {});
  // Posts `text` from the page committed in `window` as it is.
  void post_text(const std::string& window, std::string_view text);
  // Posts whose answer has not come (nor been let go).
  [[nodiscard]] std::size_t unanswered_posts() const { return posts_.size(); }
  // Commits a new page in the window's web view (a navigation finished).
  void navigate(const std::string& window, std::string url);
  [[nodiscard]] const std::vector<Reply>& replies(const std::string& window) const;
  [[nodiscard]] const std::vector<std::string>& pushes(const std::string& window) const;

  // --- the desktop ---
  // One 1920 x 1080 monitor at scale 1 unless a test sets others; a window's scale is that of the
  // monitor under its centre.
  void set_monitors(std::vector<MonitorInfo> monitors) { monitors_ = std::move(monitors); }
  void set_cursor(std::optional<std::pair<std::int32_t, std::int32_t>> at) { cursor_ = at; }
  // Whether this build has a web inspector to open.
  void set_devtools(bool available) { devtools_ = available; }

  // --- failures on demand ---
  void fail_next_window(Error error) { window_failure_ = std::move(error); }
  void fail_next_tray(Error error) { tray_failure_ = std::move(error); }
  // The next writing of a tray icon's picture (set_icon, set_icon_folder) fails.
  void fail_next_icon(Error error) { icon_failure_ = std::move(error); }
  void fail_exit_requests(Error error) { exit_failure_ = std::move(error); }
  void fail_focus_requests(Error error) { focus_failure_ = std::move(error); }

  // The exit code of a run() that ran out of tasks and scripted actions.
  static constexpr int stalled_exit_code = 125;

  // Used by the backend's own window and dialog objects.
  Result<void> focus(const std::string& label);
  void set_geometry(const std::string& label, const WindowGeometry& geometry);
  [[nodiscard]] WindowFacts facts(const std::string& label) const;
  void change(const std::string& label, const std::function<void(WindowState&)>& change);
  Result<void> toggle_devtools(const std::string& label);
  Result<void> write_icon();
  void open_message_dialog(const MessageDialogSpec& spec, std::function<void(bool)> done);
  void open_file_dialog(const FileDialogSpec& spec,
                        std::function<void(std::optional<std::vector<std::string>>)> done);

 private:
  std::optional<std::function<void()>> next_task();
  WindowState* mutable_window(std::string_view label);
  void report(const std::string& label, const WindowChange& change);
  void bring_to_front(const std::string& label);

  PageScripts scripts_;
  std::string application_id_;
  RuntimeEvents* events_ = nullptr;
  bool started_ = false;
  std::optional<int> exit_code_;
  std::uint64_t next_serial_ = 0;
  std::map<std::string, std::unique_ptr<WindowState>, std::less<>> windows_;
  std::vector<std::unique_ptr<TrayState>> trays_;
  std::vector<std::string> focus_order_;  // back to front
  bool covered_ = false;
  std::vector<WorkArea> work_areas_;
  std::vector<DialogRecord> dialogs_shown_;
  struct PendingDialog {
    std::function<void(bool)> message_done;
    std::function<void(std::optional<std::vector<std::string>>)> file_done;
  };
  std::deque<PendingDialog> pending_dialogs_;
  std::unique_ptr<DialogService> dialog_service_;
  std::deque<std::function<void()>> script_;
  std::mutex queue_lock_;
  std::deque<std::function<void()>> queue_;
  std::optional<Error> window_failure_, tray_failure_, icon_failure_, exit_failure_, focus_failure_;
  struct Post {
    std::string window;
    std::uint64_t page;
  };
  std::map<std::uint64_t, Post> posts_;  // by reply token
  std::uint64_t next_token_ = 1;
  std::vector<Reply> no_replies_;
  std::vector<std::string> no_pushes_;
  std::vector<MonitorInfo> monitors_{MonitorInfo{"headless-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1, true}};
  std::optional<std::pair<std::int32_t, std::int32_t>> cursor_;
  bool devtools_ = false;
};

}  // namespace fw::headless
