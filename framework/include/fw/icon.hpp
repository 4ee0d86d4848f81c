#pragma once
// An RGBA image: 8-bit samples, 4 bytes per pixel, rows top to bottom.
#include <cstdint>
#include <algorithm>
#include <span>

namespace fw {

struct IconImage {
  std::span<const std::uint8_t> pixels;  // width * height * 4 bytes, usually constant program data
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The same picture as a PNG file, when the image was decoded from one: a backend that needs a
  // picture file writes these bytes as they are. Empty for an image made from pixels alone.
  std::span<const std::uint8_t> png = {};
  // The picture is what counts: the PNG bytes are another form of the same pixels.
  bool operator==(const IconImage& o) const {
    return width == o.width && height == o.height &&
           (pixels.data() == o.pixels.data() ||
            std::equal(pixels.begin(), pixels.end(), o.pixels.begin(), o.pixels.end()));
  }
};

}  // namespace fw
