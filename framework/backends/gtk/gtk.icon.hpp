#pragma once
// IconImage (RGBA, rows top to bottom) to GdkPixbuf; the pixbuf owns a copy of the pixels.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "fw/icon.hpp"

namespace fw::gtk {

// Null when the image's size and its byte count disagree.
GdkPixbuf* pixbuf_from_icon(const IconImage& image);

}  // namespace fw::gtk
