#pragma once
// The GTK backend's internals: one Backend per process, owning the main loop, the page scripts, the
// registry of live native windows (by label, for dialog parents) and the tray icon folder.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fw/runtime.hpp"

namespace fw::gtk {

class GtkDialogs;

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

  // --- for the backend's own objects ---
  [[nodiscard]] bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
  void require_ui_thread(const char* what) const;
  [[nodiscard]] RuntimeEvents* events() const { return events_; }
  [[nodiscard]] const std::vector<std::string>& page_scripts() const { return scripts_; }
  [[nodiscard]] const std::string& call_key() const { return call_key_; }
  void register_window(const std::string& label, GtkWindow* window);
  void unregister_window(const std::string& label, GtkWindow* window);
  [[nodiscard]] GtkWindow* find_window(const std::optional<std::string>& label) const;
  // The web context of every window, with the local scheme and the download policy installed on
  // first use.
  WebKitWebContext* web_context();
  // A folder of our own (mode 0700) under the user's runtime folder, made on first use.
  Result<std::string> private_folder();

 private:
  std::thread::id ui_thread_;
  bool gtk_ready_ = false;
  std::vector<std::string> scripts_;
  std::string call_key_;
  RuntimeEvents* events_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::optional<int> exit_code_;
  std::map<std::string, GtkWindow*, std::less<>> windows_;
  std::unique_ptr<GtkDialogs> dialogs_;
  std::optional<std::string> folder_;
  const AssetTable* assets_ = nullptr;
  bool context_ready_ = false;
};

}  // namespace fw::gtk
