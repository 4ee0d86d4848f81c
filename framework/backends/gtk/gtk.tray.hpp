#pragma once
// A tray icon: an Ayatana AppIndicator (a StatusNotifier item, or its XEmbed fallback where no
// StatusNotifier host runs) with a GtkMenu. The indicator wants a picture file: each icon writes its
// own PNG into the folder the framework gave it, under a new name for each picture (the indicator
// reloads a picture only when its name changes), from the image's own PNG bytes when it has them.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fw/runtime.hpp"
#include "gtk.menu.hpp"

namespace fw::gtk {

class Backend;

class Tray final : public NativeTray {
 public:
  static Result<std::unique_ptr<Tray>> create(Backend& backend, const TrayConfig& config);
  ~Tray() override;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  Result<void> set_icon(const std::optional<IconImage>& icon) override;
  void set_menu(const MenuSnapshot& menu) override;
  void set_tooltip(const std::optional<std::string>& tooltip) override;
  void set_title(const std::optional<std::string>& title) override;
  void set_visible(bool visible) override;
  void set_menu_on_left_click(bool on) override;
  Result<void> set_icon_folder(const std::string& folder) override;

 private:
  Tray(Backend& backend, const TrayConfig& config);
  static void clicked(void* tray, const TrayClick& click);
  // Writes `png` into `folder` under a new name and shows it; the file shown before goes.
  Result<void> show_picture(const std::string& folder, std::vector<std::uint8_t> png);
  void forget_picture();
  void show_title();

  Backend& backend_;
  std::string id_;
  std::uint64_t serial_;  // names the indicator and its files, whatever the id holds
  std::uint64_t pictures_ = 0;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::shared_ptr<const MenuActivate> activate_;  // reports the menu's choices while the tray lives
  std::string folder_;
  std::string file_;  // the picture file's name in folder_, or "" for none
  std::vector<std::uint8_t> png_;
  std::optional<std::string> tooltip_;
  std::optional<std::string> title_;
};

}  // namespace fw::gtk
