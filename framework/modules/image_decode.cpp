/*
 * Recognises a picture file by its leading bytes, decodes PNGs through libpng's simplified API
 * into 8-bit RGBA, and passes ICO files on to decode_ico. The PngRead guard owns the png_image
 * state, so it is released on every return path. The header is read first so that
 * Image::check_size can refuse an oversized picture before the pixel buffer is allocated.
 */
#include "image_decode.hpp"

#include <png.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fw::modules {
namespace {

constexpr std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The reader's state, freed on every way out.
struct PngRead {
  png_image image{};
  // The simplified libpng API needs the version field set before the first read call.
  PngRead() { image.version = PNG_IMAGE_VERSION; }
  ~PngRead() { png_image_free(&image); }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;
  [[nodiscard]] Error error() const {
    return Error{ErrorKind::Other, std::string("cannot decode the PNG image: ") + image.message};
  }
};

// An ICO header starts with a reserved zero word and then the type word 1, little-endian, giving
// the bytes 00 00 01 00.
bool is_ico(std::span<const std::uint8_t> file) {
  return file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 1 && file[3] == 0;
}

}  // namespace

bool is_png(std::span<const std::uint8_t> file) {
  return file.size() >= sizeof png_signature &&
         std::equal(std::begin(png_signature), std::end(png_signature), file.begin());
}

Result<Image> decode_png(std::span<const std::uint8_t> file) {
  PngRead read;
  // Reads the chunks up to the pixel data: the size is known here, before anything large exists.
  if (!png_image_begin_read_from_memory(&read.image, file.data(), file.size()))
    return std::unexpected(read.error());
  if (auto bounded = Image::check_size(read.image.width, read.image.height); !bounded)
    return std::unexpected(bounded.error());
  // With RGBA output, PNG_IMAGE_SIZE is width times height times 4, so a 16 by 16 picture takes
  // 1024 bytes.
  read.image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(read.image));
  // A null background, no colormap and a row stride of 0, which libpng takes as the natural row
  // width.
  if (!png_image_finish_read(&read.image, nullptr, rgba.data(), 0, nullptr))
    return std::unexpected(read.error());
  return Image::from_rgba(std::move(rgba), read.image.width, read.image.height);
}

Result<Image> decode_image(std::span<const std::uint8_t> file) {
  if (is_png(file)) return decode_png(file);
  if (is_ico(file)) return decode_ico(file);
  return fail(ErrorKind::Other, file.empty()
                                    ? "cannot decode an image of no bytes"
                                    : "cannot decode the image: it is neither a PNG nor an ICO file");
}

}  // namespace fw::modules
