#include "fw/image.hpp"

#include <string>

namespace fw {

Result<Image> Image::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return fail(ErrorKind::Other, "an image needs a width and a height of at least 1");
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected)
    return fail(ErrorKind::Other, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                                      " pixels needs " + std::to_string(expected) + " bytes of RGBA, not " +
                                      std::to_string(rgba.size()));
  return Image(std::move(rgba), width, height);
}

}  // namespace fw
