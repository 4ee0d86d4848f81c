#pragma once
// GTK menus from the framework's menu snapshots: the one builder that the tray icon's menu, a
// window's menu bar and a pop-up share. A snapshot is rendered whole; a new one replaces the items.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "fw/menu_snapshot.hpp"

namespace fw::gtk {

// What choosing an entry reports: the entry's key.
using MenuActivate = std::function<void(std::uint64_t key)>;

// Fills `shell` (a GtkMenu or a GtkMenuBar) with the snapshot's entries, in place of what it held.
// An accelerator goes into `accelerators` when there is one (a window's), and is only shown
// otherwise. The entries call `activate` while it lives; the caller keeps it alive as long as it
// wants to hear of choices.
void fill_menu(GtkMenuShell* shell, const MenuSnapshot& menu, GtkAccelGroup* accelerators,
               const std::shared_ptr<const MenuActivate>& activate);

}  // namespace fw::gtk
