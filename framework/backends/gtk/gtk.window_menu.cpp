// A window's menus: the menu bar above the web view, with its accelerators on the window, and the
// pop-up menu over the web view; the predefined items' work that needs the web view.
#include <vector>

#include "gtk.backend.hpp"
#include "gtk.window.hpp"

namespace fw::gtk {

// Stacks the menu bar above the web view, with the bar at its natural height and the web view
// taking the rest, then adds the accelerator group and the activation callback that fill_menu
// gives to each item.
void Window::make_menus() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  menu_bar_ = gtk_menu_bar_new();
  // With no-show-all set, showing the window's children leaves the bar hidden; only set_menu_bar
  // shows or hides it.
  gtk_widget_set_no_show_all(menu_bar_, TRUE);
  gtk_box_pack_start(GTK_BOX(box), menu_bar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_widget_show(box);
  accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(window_, accelerators_);
  g_object_unref(accelerators_);  // the window holds it
  Window* self = this;
  // The callback keeps a raw pointer to this window and reports each activated key with the
  // window's label and no tray id.
  activate_ = std::make_shared<const MenuActivate>([self](std::uint64_t key) {
    if (RuntimeEvents* events = self->backend_.events()) events->on_menu_activated(MenuActivation{key, {}, self->label_});
  });
}

void Window::drop_popup() {
  if (!popup_) return;
  gtk_widget_destroy(popup_.get());
  popup_.reset();
}

// A hidden or absent bar takes no room, so the web view is then the whole window.
int Window::menu_bar_height() const {
  if (menu_bar_ == nullptr || !gtk_widget_get_visible(menu_bar_)) return 0;
  int natural = 0;
  gtk_widget_get_preferred_height(menu_bar_, nullptr, &natural);
  return natural;
}

void Window::web_view_size(int* width, int* height) const {
  gtk_window_get_size(window_, width, height);
  *height = std::max(1, *height - menu_bar_height());
}

void Window::set_menu_bar(const std::optional<MenuSnapshot>& menu) {
  if (window_ == nullptr) return;
  int width = 0, height = 0;
  // Measured before refilling, so width and height are the web view's area under the old bar.
  web_view_size(&width, &height);
  const int before = menu_bar_height();
  fill_menu(GTK_MENU_SHELL(menu_bar_), menu.value_or(MenuSnapshot{}), accelerators_, activate_);
  // A missing menu empties the bar through an empty snapshot before hiding it. Example: a 600
  // pixel window without a bar that gains a 30 pixel bar is resized to 630, leaving the web view
  // at 600.
  if (menu) {
    gtk_widget_show(menu_bar_);
  } else {
    gtk_widget_hide(menu_bar_);
  }
  // The web view keeps its area: the window grows or shrinks by the bar.
  if (menu_bar_height() != before) gtk_window_resize(window_, width, height + menu_bar_height());
}

void Window::popup_menu(const MenuSnapshot& menu, std::optional<std::pair<std::int32_t, std::int32_t>> at) {
  if (window_ == nullptr) return;
  // Made once and reused; popup_ holds the sunk reference, and drop_popup destroys it.
  if (!popup_) {
    // Ours, whatever becomes of the web view it is attached to.
    popup_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    gtk_menu_attach_to_widget(GTK_MENU(popup_.get()), GTK_WIDGET(view_), nullptr);
  }
  // No accelerator group is passed, so pop-up items get no window shortcuts.
  fill_menu(GTK_MENU_SHELL(popup_.get()), menu, nullptr, activate_);
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window has a GdkWindow, the menu is filled but not shown.
  if (surface == nullptr) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  GdkRectangle place{0, 0, 1, 1};  // the web view's top left corner, in the window
  gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_), 0, 0, &place.x, &place.y);
  // at is in physical pixels from the web view's top left, so it is divided by the scale and added
  // to the web view's offset: (300, 200) at scale 2, with the view 30 pixels down, gives (150,
  // 130).
  if (at) {
    place.x += at->first / scale;
    place.y += at->second / scale;
  } else if (GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)))) {
    // Without at, the pointer's position in the window replaces the corner.
    gdk_window_get_device_position(surface, pointer, &place.x, &place.y, nullptr);
  }
  // A page's call comes with no input event of its own: the pop-up gets one that names the pointer,
  // so that it can take the pointer and the keyboard.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  // The event keeps its own reference to the window, which gdk_event_free drops below.
  trigger->button.window = GDK_WINDOW(g_object_ref(surface));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.button = 3;
  gdk_event_set_device(trigger, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface))));
  gtk_menu_popup_at_rect(GTK_MENU(popup_.get()), surface, &place, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
}

void Window::update_popup(const MenuSnapshot& menu) {
  // Only an open pop-up is refreshed; an empty snapshot closes it instead of leaving an empty
  // menu.
  if (!popup_ || !gtk_widget_get_visible(popup_.get())) return;
  if (menu.empty()) {
    gtk_menu_popdown(GTK_MENU(popup_.get()));
    return;
  }
  fill_menu(GTK_MENU_SHELL(popup_.get()), menu, nullptr, activate_);
}

void Window::edit(PredefinedItem command) {
  if (view_ == nullptr) return;
  const char* name = nullptr;
  switch (command) {
    case PredefinedItem::Copy: name = WEBKIT_EDITING_COMMAND_COPY; break;
    case PredefinedItem::Cut: name = WEBKIT_EDITING_COMMAND_CUT; break;
    case PredefinedItem::Paste: name = WEBKIT_EDITING_COMMAND_PASTE; break;
    case PredefinedItem::SelectAll: name = WEBKIT_EDITING_COMMAND_SELECT_ALL; break;
    case PredefinedItem::Undo: name = WEBKIT_EDITING_COMMAND_UNDO; break;
    case PredefinedItem::Redo: name = WEBKIT_EDITING_COMMAND_REDO; break;
    // Items with no WebKit editing command are ignored.
    default: return;
  }
  webkit_web_view_execute_editing_command(view_, name);
}

void Window::show_about(const AboutMetadata& about) {
  if (window_ == nullptr) return;
  GtkWidget* dialog = gtk_about_dialog_new();
  GtkAboutDialog* info = GTK_ABOUT_DIALOG(dialog);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), window_);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  if (about.name) gtk_about_dialog_set_program_name(info, about.name->c_str());
  if (about.version) gtk_about_dialog_set_version(info, about.version->c_str());
  if (about.comments) gtk_about_dialog_set_comments(info, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(info, about.copyright->c_str());
  if (about.license) gtk_about_dialog_set_license(info, about.license->c_str());
  if (about.website) gtk_about_dialog_set_website(info, about.website->c_str());
  if (about.website_label) gtk_about_dialog_set_website_label(info, about.website_label->c_str());
  if (!about.authors.empty()) {
    // GTK takes the authors as a null-terminated array of C strings that point into about.authors.
    std::vector<const gchar*> authors;
    for (const auto& author : about.authors) authors.push_back(author.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(info, authors.data());
  }
  // Any response, closing included, destroys the dialog; destroy_with_parent also removes it along
  // with the window.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace fw::gtk
