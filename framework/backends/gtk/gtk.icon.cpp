/*
 * Checks that an RGBA image's byte count matches its size, and copies a well-formed image into a
 * GdkPixbuf that holds 8-bit samples with alpha.
 */
#include "gtk.icon.hpp"

#include <cstdint>

namespace fw::gtk {

bool icon_is_well_formed(const IconImage& image) {
  // The product is taken in 64 bits so a huge width and height cannot wrap around; at the 16384
  // limit it is 1,073,741,824 bytes.
  const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
  return image.width != 0 && image.height != 0 && image.width <= 16384 && image.height <= 16384 &&
         image.pixels.size() == bytes;
}

GdkPixbuf* pixbuf_from_icon(const IconImage& image) {
  if (!icon_is_well_formed(image)) return nullptr;
  // g_bytes_new copies the pixels. The pixbuf keeps its own reference, so after the unref it is
  // the copy's only owner.
  GBytes* data = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width),
                                                static_cast<int>(image.height),
                                                static_cast<int>(image.width * 4));
  g_bytes_unref(data);
  return pixbuf;
}

}  // namespace fw::gtk
