/*
 * Renders a MenuSnapshot into GTK menu items. Each entry becomes a separator, a plain or check
 * item, or a submenu that is filled recursively. Each leaf item's activate signal carries an
 * Activation holding a weak reference to the shared callback and the entry's key. fill_menu
 * destroys the shell's old items before appending new ones, so every call renders the whole
 * snapshot. An accelerator goes into a group when one is given, and is only drawn on the label
 * otherwise.
 */
#include "gtk.menu.hpp"

#include "fw/glib_owner.hpp"
#include "gtk.icon.hpp"

namespace fw::gtk {
namespace {

constexpr int icon_pixels = 16;

struct Activation {
  // Weak, so items never keep the callback alive. Once its owner drops it, choosing an item does
  // nothing; Tray does this in its destructor before destroying the menu.
  std::weak_ptr<const MenuActivate> activate;
  std::uint64_t key;
};

void activate_cb(GtkMenuItem*, gpointer data) {
  const auto* activation = static_cast<const Activation*>(data);
  if (auto activate = activation->activate.lock()) (*activate)(activation->key);
}

// Destroy notify of the signal closure, so each Activation is freed with its item.
void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

// Items that mean nothing on this desktop are left out of the menu.
bool shown_here(const MenuEntry& entry) {
  // Every predefined kind not listed below is shown.
  if (entry.kind != MenuKind::Predefined) return true;
  switch (entry.predefined) {
    case PredefinedItem::Hide:
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
    case PredefinedItem::Services:
    case PredefinedItem::BringAllToFront:
      return false;
    default:
      return true;
  }
}

GdkModifierType modifiers(const Accelerator& accelerator) {
  unsigned mask = 0;
  if (accelerator.control) mask |= GDK_CONTROL_MASK;
  if (accelerator.shift) mask |= GDK_SHIFT_MASK;
  // Alt corresponds to GDK's Mod1 modifier.
  if (accelerator.alt) mask |= GDK_MOD1_MASK;
  if (accelerator.super) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

void add_accelerator(GtkWidget* item, GtkWidget* label, const Accelerator& accelerator,
                     GtkAccelGroup* accelerators) {
  // The key is a GDK key name. A name GDK does not know gives VoidSymbol, and the entry gets no
  // accelerator.
  const guint key = gdk_keyval_from_name(accelerator.key.c_str());
  if (key == GDK_KEY_VoidSymbol || key == 0) return;
  if (accelerators != nullptr) {
    // With a group, the shortcut works, and the label shows it through its accel widget. Without a
    // group, the label only shows the keys.
    gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers(accelerator), GTK_ACCEL_VISIBLE);
  } else {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers(accelerator));
  }
}

// The item's widget: a check item, or a plain one whose child is the text (beside the icon).
GtkWidget* item_widget(const MenuEntry& entry, GtkWidget** label) {
  GtkWidget* item = entry.kind == MenuKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  *label = gtk_accel_label_new(entry.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(*label), 0);
  // Binding the label to the item lets it show accelerators that are added to the item.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(*label), item);
  // Null when the entry has no icon or its image is malformed; the item is then a label alone.
  const glib::Object<GdkPixbuf> pixbuf(entry.icon ? pixbuf_from_icon(entry.icon->icon()) : nullptr);
  if (pixbuf == nullptr) {
    gtk_container_add(GTK_CONTAINER(item), *label);
    return item;
  }
  const glib::Object<GdkPixbuf> scaled(
      gdk_pixbuf_scale_simple(pixbuf.get(), icon_pixels, icon_pixels, GDK_INTERP_BILINEAR));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* image = gtk_image_new_from_pixbuf(scaled.get());
  gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), *label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return item;
}

GtkWidget* entry_widget(const MenuEntry& entry, GtkAccelGroup* accelerators,
                        const std::shared_ptr<const MenuActivate>& activate) {
  // A separator gets no label, accelerator or handler.
  if (entry.kind == MenuKind::Predefined && entry.predefined == PredefinedItem::Separator)
    return gtk_separator_menu_item_new();
  GtkWidget* label = nullptr;
  GtkWidget* item = item_widget(entry, &label);
  gtk_widget_set_sensitive(item, entry.enabled);
  if (entry.kind == MenuKind::Check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
  if (entry.accelerator) add_accelerator(item, label, *entry.accelerator, accelerators);
  // A submenu item gets no activate handler; its children share the same group and callback.
  if (entry.kind == MenuKind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    if (accelerators != nullptr) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators);
    fill_menu(GTK_MENU_SHELL(submenu), entry.children, accelerators, activate);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
  } else {
    // Connected after the check state is set, which would report a choice otherwise.
    g_signal_connect_data(item, "activate", G_CALLBACK(activate_cb), new Activation{activate, entry.key},
                          free_activation, GConnectFlags{});
  }
  return item;
}

}  // namespace

void fill_menu(GtkMenuShell* shell, const MenuSnapshot& menu, GtkAccelGroup* accelerators,
               const std::shared_ptr<const MenuActivate>& activate) {
  // Destroying the old items also frees their Activation data through the destroy notify.
  GList* old = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* it = old; it != nullptr; it = it->next) gtk_widget_destroy(GTK_WIDGET(it->data));
  g_list_free(old);
  for (const MenuEntry& entry : menu) {
    if (!shown_here(entry)) continue;
    GtkWidget* widget = entry_widget(entry, accelerators, activate);
    gtk_menu_shell_append(shell, widget);
    // New widgets start hidden; show_all also shows the box, icon and label inside the item.
    gtk_widget_show_all(widget);
  }
}

}  // namespace fw::gtk
