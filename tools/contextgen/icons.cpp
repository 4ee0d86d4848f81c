/*
 * Reads image files whole and decodes them to 8-bit RGBA through libpng's simplified API.
 * decode_png_file decodes a PNG file and keeps its original bytes with the pixels.
 * decode_ico_image walks an ICO directory for the first entry whose declared width and height
 * equal the requested size. It decodes that entry only when it is a PNG stream and its decoded
 * size matches. Every error names the file.
 */
#include "icons.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace contextgen {
namespace {

Result<std::vector<std::uint8_t>> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(path.string(), "cannot be read");
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Result<Rgba> decode_png(const std::string& file, const std::uint8_t* data, std::size_t size) {
  png_image image;
  // The simplified API needs a zeroed structure with its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size))
    return refuse(file, std::string("not a readable PNG image: ") + image.message);
  // Asking for RGBA converts any source format; PNG_IMAGE_SIZE then gives width times height times
  // 4 bytes.
  image.format = PNG_FORMAT_RGBA;
  Rgba out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image)), {}};
  // A row stride of 0 means packed rows, matching the buffer sized just above.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    // The message is copied before png_image_free is called on the failed read.
    std::string why = image.message;
    png_image_free(&image);
    return refuse(file, "not a readable PNG image: " + why);
  }
  return out;
}

// Little-endian read of 1 to 4 bytes, highest byte first into the shift: bytes 0x01 0x02 give
// 0x0201, or 513.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

Result<Rgba> decode_png_file(const std::filesystem::path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  auto image = decode_png(path.string(), bytes->data(), bytes->size());
  if (image) image->png = std::move(*bytes);
  return image;
}

Result<Rgba> decode_ico_image(const std::filesystem::path& path, std::uint32_t size) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  const auto& b = *bytes;
  const std::string file = path.string();
  // An ICO header is 6 bytes: a reserved zero, type 1 for icons, then the entry count.
  if (b.size() < 6 || le(b, 0, 2) != 0 || le(b, 2, 2) != 1) return refuse(file, "not an ICO file");
  const std::size_t count = le(b, 4, 2);
  // Each directory entry takes 16 bytes, so 3 entries need at least 54 bytes in all.
  if (b.size() < 6 + 16 * count) return refuse(file, "not an ICO file: directory cut short");
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * i;
    // In an ICO directory a width or height byte of 0 stands for 256.
    const std::uint32_t w = b[at] == 0 ? 256 : b[at];
    const std::uint32_t h = b[at + 1] == 0 ? 256 : b[at + 1];
    // The first entry of the right size wins; later entries of that size are never looked at.
    if (w != size || h != size) continue;
    const std::size_t length = le(b, at + 8, 4);
    const std::size_t offset = le(b, at + 12, 4);
    if (offset + length > b.size()) return refuse(file, "an image lies outside the file");
    static constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Only PNG-encoded entries are accepted; an entry of the right size in another encoding is
    // refused, not skipped.
    if (length < 8 || std::memcmp(&b[offset], png_signature, 8) != 0)
      return refuse(file, "the " + std::to_string(size) + "x" + std::to_string(size) + " image is not PNG-encoded");
    auto image = decode_png(file, &b[offset], length);
    // The directory's declared size is checked against the decoded PNG, since the two can
    // disagree.
    if (image && (image->width != size || image->height != size))
      return refuse(file, "the directory's " + std::to_string(size) + "x" + std::to_string(size) +
                              " image decodes to another size");
    return image;
  }
  return refuse(file, "holds no " + std::to_string(size) + "x" + std::to_string(size) + " image");
}

}  // namespace contextgen
