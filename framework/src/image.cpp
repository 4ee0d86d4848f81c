/*
 * Checks image sizes and builds an Image from tightly packed RGBA bytes, four per pixel, refusing
 * zero, oversized or mismatched input with a message that gives the numbers.
 */
#include "fw/image.hpp"

#include <string>

namespace fw {

// Zero sides are refused first, then each side against max_side, then the RGBA byte count width ×
// height × 4 against max_bytes; for example, 100 × 50 needs 20000 bytes.
Result<void> Image::check_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return fail(ErrorKind::Other, "an image needs a width and a height of at least 1");
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width > max_side || height > max_side)
    return fail(ErrorKind::Other, "an image of " + size + " pixels is refused: no side may pass " +
                                      std::to_string(max_side) + " pixels");
  if (width * height * 4 > max_bytes)
    return fail(ErrorKind::Other, "an image of " + size + " pixels is refused: its " +
                                      std::to_string(width * height * 4) + " bytes of RGBA pass the bound of " +
                                      std::to_string(max_bytes));
  return {};
}

Result<Image> Image::from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (auto bounded = check_size(width, height); !bounded) return std::unexpected(bounded.error());
  // Both sides are widened to 64 bits before multiplying so that 32-bit sides cannot wrap; a 2 × 3
  // image needs exactly 24 bytes, so buffers of 23 or 25 are refused.
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (rgba.size() != expected)
    return fail(ErrorKind::Other, "an image of " + std::to_string(width) + " x " + std::to_string(height) +
                                      " pixels needs " + std::to_string(expected) + " bytes of RGBA, not " +
                                      std::to_string(rgba.size()));
  return Image(std::move(rgba), width, height);
}

}  // namespace fw
