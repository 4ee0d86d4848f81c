#pragma once
// IconImage (RGBA, rows top to bottom) to GdkPixbuf; the pixbuf owns a copy of the pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "fw/icon.hpp"

namespace fw::gtk {

// Whether the image has a size and as many pixel bytes as its size says.
bool icon_is_well_formed(const IconImage& image);

// Null when the image is not well formed.
GdkPixbuf* pixbuf_from_icon(const IconImage& image);

}  // namespace fw::gtk
