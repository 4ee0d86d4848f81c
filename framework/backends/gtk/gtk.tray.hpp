#pragma once
// A tray icon: an Ayatana AppIndicator (a StatusNotifier item, or its XEmbed fallback where no
// StatusNotifier host runs) with a GtkMenu. The indicator wants a picture file: the icon is written
// once as a PNG into the backend's private folder, from the image's own PNG bytes when it has them.
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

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
  void set_menu(const MenuSnapshot& menu) override;

 private:
  Tray(Backend& backend, std::string id) : backend_(backend), id_(std::move(id)) {}

  Backend& backend_;
  std::string id_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::shared_ptr<const MenuActivate> activate_;  // reports the menu's choices while the tray lives
  std::string icon_path_;
};

}  // namespace fw::gtk
