#pragma once
// Decoding the icon files to RGBA at build time (libpng).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "input.hpp"

namespace contextgen {

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, rows top to bottom
  std::vector<std::uint8_t> png;     // the PNG file the pixels were decoded from; empty for an ICO entry
};

// The image and the file's own bytes, which the program can write out without encoding them again.
Result<Rgba> decode_png_file(const std::filesystem::path& path);
// The image of exactly `size` x `size` pixels inside an ICO file (PNG-encoded entries).
Result<Rgba> decode_ico_image(const std::filesystem::path& path, std::uint32_t size);

}  // namespace contextgen
