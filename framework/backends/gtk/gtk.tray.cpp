/*
 * Tray owns an AppIndicator, a GTK menu and one PNG file in an icon folder, which the indicator
 * shows by path. create builds them in order: the indicator, then the picture, then the menu with
 * a callback that forwards choices as MenuActivation, then the title, click handler and
 * visibility. Each picture gets a new file name made from serial_ and pictures_, and the previous
 * file is removed only after the new one has been written. The destructor hides the indicator and
 * stops its clicks, cuts the menu's callback, destroys the menu and removes the file.
 */
#include "gtk.tray.hpp"

#include "fw/glib_owner.hpp"
#include "fw/icon_folder.hpp"
#include "gtk.backend.hpp"
#include "gtk.icon.hpp"
#include "gtk.indicator.hpp"
#include "gtk.menu.hpp"

namespace fw::gtk {
namespace {

constexpr const char* no_picture = "application-x-executable";

// The picture as a PNG file's bytes: an image decoded from a PNG file carries that file's bytes; only
// an image made from pixels alone is encoded here.
Result<std::vector<std::uint8_t>> png_of(const IconImage& icon) {
  if (!icon_is_well_formed(icon)) return fail(ErrorKind::Runtime, "the tray icon's image is malformed");
  if (!icon.png.empty()) return std::vector<std::uint8_t>(icon.png.begin(), icon.png.end());
  const glib::Object<GdkPixbuf> pixbuf(pixbuf_from_icon(icon));
  gchar* buffer = nullptr;
  gsize size = 0;
  glib::OwnedError error;
  if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", error.out(), nullptr))
    return glib::fail(ErrorKind::Runtime, "failed to encode the tray icon: ", error);
  // Frees the encoder's buffer after its bytes are copied into the vector.
  const std::unique_ptr<gchar, decltype(&g_free)> owned(buffer, &g_free);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

// A process-wide count that gives each tray distinct indicator ids and file names.
std::uint64_t next_serial() {
  static std::uint64_t made = 0;
  return ++made;
}

}  // namespace

Tray::Tray(Backend& backend, const TrayConfig& config)
    : backend_(backend), id_(config.id), serial_(next_serial()), folder_(config.icon_folder),
      tooltip_(config.tooltip), title_(config.title) {}

Result<std::unique_ptr<Tray>> Tray::create(Backend& backend, const TrayConfig& config) {
  std::unique_ptr<Tray> self(new Tray(backend, config));
  const char* program = g_get_prgname();
  // For example, program "app" and serial 3 give "app-tray-3"; "fw" stands in when there is no
  // program name.
  const std::string indicator_id = std::string(program != nullptr ? program : "fw") + "-tray-" +
                                   std::to_string(self->serial_);
  // Starts with a theme icon, so the indicator has a picture until a file is shown.
  self->indicator_ = new_status_indicator(indicator_id.c_str(), no_picture);
  if (self->indicator_ == nullptr) return fail(ErrorKind::Runtime, "failed to create the tray icon");
  if (config.icon) {
    auto png = png_of(*config.icon);
    if (!png) return std::unexpected(png.error());
    if (auto shown = self->show_picture(self->folder_, std::move(*png)); !shown)
      return std::unexpected(shown.error());
  }
  self->menu_ = gtk_menu_new();
  // Sinking the floating reference makes the tray an owner of the menu until its destructor,
  // whatever the indicator does with it.
  g_object_ref_sink(self->menu_);
  Tray* tray = self.get();
  // The lambda keeps a plain pointer to the tray. The destructor resets activate_, so the menu
  // items' weak references stop reaching it after that.
  self->activate_ = std::make_shared<const MenuActivate>([tray](std::uint64_t key) {
    if (RuntimeEvents* events = tray->backend_.events())
      events->on_menu_activated(MenuActivation{key, tray->id_, {}});
  });
  // The menu is filled before it is handed to the indicator.
  self->set_menu(config.menu);
  app_indicator_set_menu(self->indicator_, GTK_MENU(self->menu_));
  self->show_title();
  set_click_handler(self->indicator_, &Tray::clicked, self.get());
  gtk::set_menu_on_left_click(self->indicator_, config.menu_on_left_click);
  self->set_visible(config.visible);
  return self;
}

Tray::~Tray() {
  if (indicator_ != nullptr) {
    // The handler is cleared first so no click reaches a tray being destroyed; the passive status
    // hides the icon before the last reference goes.
    set_click_handler(indicator_, nullptr, nullptr);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
  }
  // Dropping the callback before the menu is destroyed makes any later activation a no-op.
  activate_.reset();
  if (menu_ != nullptr) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  forget_picture();
}

Result<void> Tray::show_picture(const std::string& folder, std::vector<std::uint8_t> png) {
  // Serial 2 and a third picture give "tray-2-3.png"; every picture gets a new name.
  const std::string file = "tray-" + std::to_string(serial_) + "-" + std::to_string(++pictures_) + ".png";
  // When writing fails, the old file, folder and bytes all stay as they were.
  if (auto written = write_icon_file(folder, file, png); !written) return written;
  // The old file is removed only once the new one exists, so the indicator always has a file to
  // show.
  forget_picture();
  folder_ = folder;
  file_ = file;
  png_ = std::move(png);
  const std::string path = folder_ + "/" + file_;
  app_indicator_set_icon_full(indicator_, path.c_str(), nullptr);
  refresh_fallback(indicator_);
  return {};
}

void Tray::forget_picture() {
  if (!file_.empty()) remove_icon_file(folder_, file_);
  file_.clear();
  png_.clear();
}

Result<void> Tray::set_icon(const std::optional<IconImage>& icon) {
  if (!icon) {
    forget_picture();
    app_indicator_set_icon_full(indicator_, no_picture, nullptr);
    refresh_fallback(indicator_);
    return {};
  }
  auto png = png_of(*icon);
  if (!png) return std::unexpected(png.error());
  return show_picture(folder_, std::move(*png));
}

// With no file shown, this only records the folder for the next picture. With one shown, the kept
// PNG is written into the new folder and the old file is removed.
Result<void> Tray::set_icon_folder(const std::string& folder) {
  if (file_.empty()) {
    folder_ = folder;
    return {};
  }
  return show_picture(folder, png_);
}

void Tray::set_menu(const MenuSnapshot& menu) { fill_menu(GTK_MENU_SHELL(menu_), menu, nullptr, activate_); }

// The indicator's title is what a tray host shows as its tooltip; the label beside the icon is the
// title.
void Tray::show_title() {
  // The tooltip wins, then the title, then the id; with no tooltip and title "Sync", the host
  // shows "Sync".
  const std::string& shown = tooltip_ ? *tooltip_ : title_ ? *title_ : id_;
  app_indicator_set_title(indicator_, shown.c_str());
  // With no title, the label is empty.
  app_indicator_set_label(indicator_, title_ ? title_->c_str() : "", nullptr);
  refresh_fallback(indicator_);
}

void Tray::set_tooltip(const std::optional<std::string>& tooltip) {
  tooltip_ = tooltip;
  show_title();
}

void Tray::set_title(const std::optional<std::string>& title) {
  title_ = title;
  show_title();
}

void Tray::set_visible(bool visible) {
  app_indicator_set_status(indicator_, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  refresh_fallback(indicator_);
}

void Tray::set_menu_on_left_click(bool on) { gtk::set_menu_on_left_click(indicator_, on); }

void Tray::clicked(void* data, const TrayClick& click) {
  auto* tray = static_cast<Tray*>(data);
  if (RuntimeEvents* events = tray->backend_.events()) events->on_tray_click(tray->id_, click);
}

}  // namespace fw::gtk
