#include "gtk.tray.hpp"

#include <glib/gstdio.h>

#include "fw/glib_owner.hpp"
#include "gtk.backend.hpp"
#include "gtk.icon.hpp"
#include "gtk.indicator.hpp"
#include "gtk.menu.hpp"

namespace fw::gtk {
namespace {

// The indicator wants a picture file. An image decoded from a PNG file carries that file's bytes,
// which are written as they are; only an image made from pixels alone is encoded here.
Result<void> write_icon_file(const IconImage& icon, const std::string& path) {
  if (!icon_is_well_formed(icon)) return fail(ErrorKind::Runtime, "the tray icon's image is malformed");
  glib::OwnedError error;
  bool saved = false;
  if (icon.png.empty()) {
    const glib::Object<GdkPixbuf> pixbuf(pixbuf_from_icon(icon));
    saved = gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", error.out(), nullptr);
  } else {
    saved = g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(icon.png.data()),
                                static_cast<gssize>(icon.png.size()), error.out());
  }
  if (saved) return {};
  return glib::fail(ErrorKind::Runtime, "failed to write the tray icon: ", error);
}

}  // namespace

Result<std::unique_ptr<Tray>> Tray::create(Backend& backend, const TrayConfig& config) {
  std::unique_ptr<Tray> self(new Tray(backend, config.id));
  std::string icon_name = "application-x-executable";
  if (config.icon) {
    auto folder = backend.private_folder();
    if (!folder) return std::unexpected(folder.error());
    std::string file = "tray-" + config.id + ".png";
    for (char& c : file) {
      if (!g_ascii_isalnum(c) && c != '.' && c != '-') c = '_';
    }
    self->icon_path_ = *folder + "/" + file;
    if (auto written = write_icon_file(*config.icon, self->icon_path_); !written) {
      self->icon_path_.clear();
      return std::unexpected(written.error());
    }
    icon_name = self->icon_path_;
  }

  self->menu_ = gtk_menu_new();
  g_object_ref_sink(self->menu_);
  Tray* tray = self.get();
  self->activate_ = std::make_shared<const MenuActivate>([tray](std::uint64_t key) {
    if (RuntimeEvents* events = tray->backend_.events()) events->on_menu_activated(MenuActivation{key, tray->id_, {}});
  });
  self->set_menu(config.menu);

  const char* program = g_get_prgname();
  const std::string indicator_id = std::string(program != nullptr ? program : "fw") + "-" + config.id;
  self->indicator_ = new_status_indicator(indicator_id.c_str(), icon_name.c_str());
  if (self->indicator_ == nullptr) return fail(ErrorKind::Runtime, "failed to create the tray icon");
  const std::string& tooltip = config.tooltip ? *config.tooltip : (config.title ? *config.title : indicator_id);
  app_indicator_set_title(self->indicator_, tooltip.c_str());
  if (config.title) app_indicator_set_label(self->indicator_, config.title->c_str(), nullptr);
  app_indicator_set_menu(self->indicator_, GTK_MENU(self->menu_));
  app_indicator_set_status(self->indicator_, APP_INDICATOR_STATUS_ACTIVE);
  return self;
}

Tray::~Tray() {
  if (indicator_ != nullptr) {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  activate_.reset();
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  if (!icon_path_.empty()) g_remove(icon_path_.c_str());
}

void Tray::set_menu(const MenuSnapshot& menu) { fill_menu(GTK_MENU_SHELL(menu_), menu, nullptr, activate_); }

}  // namespace fw::gtk
