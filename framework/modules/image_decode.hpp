#pragma once
// Decoding the picture files that pages hand over (PNG, and ICO with PNG or BMP entries) into
// images. A picture whose header names a size past Image's bounds is refused before its pixels are
// allocated; a truncated or corrupt file is refused with what is wrong with it.
#include <cstdint>
#include <span>

#include "fw/image.hpp"

namespace fw::modules {

// A PNG or an ICO file, told apart by its first bytes.
[[nodiscard]] Result<Image> decode_image(std::span<const std::uint8_t> file);

[[nodiscard]] bool is_png(std::span<const std::uint8_t> file);
// Any PNG file (libpng): palette, grey and 16-bit samples become 8-bit RGBA.
[[nodiscard]] Result<Image> decode_png(std::span<const std::uint8_t> file);

// The largest picture of an ICO file (see ico.cpp).
[[nodiscard]] Result<Image> decode_ico(std::span<const std::uint8_t> file);

}  // namespace fw::modules
