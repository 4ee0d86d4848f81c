// ICO files: a directory of pictures, each a PNG file or a BMP without its file header (a
// BITMAPINFOHEADER, a palette for the depths up to 8 bits, the colour rows and a 1-bit AND mask
// whose set bits are transparent). The largest picture is the one taken. Every offset and length is
// checked against the bytes there are, in 64-bit arithmetic, before it is used.
#include <algorithm>
#include <string>
#include <vector>

#include "image_decode.hpp"

namespace fw::modules {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t ico_header = 6;
constexpr std::size_t ico_entry = 16;
constexpr std::size_t bmp_header = 40;  // BITMAPINFOHEADER; later versions only add fields

std::uint32_t le16(Bytes b, std::size_t at) { return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8; }
std::uint32_t le32(Bytes b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

std::unexpected<Error> bad_ico(const std::string& why) {
  return fail(ErrorKind::Other, "cannot decode the ICO image: " + why);
}

std::string n(std::uint64_t value) { return std::to_string(value); }

struct Entry {
  std::uint32_t width = 0;  // as the directory says: 0 stands for 256
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  std::uint64_t length = 0;
  std::uint64_t offset = 0;
};

// The entry of the largest area, of the greatest depth among equals, in a file of at least its header.
Result<Entry> largest_entry(Bytes file) {
  const std::size_t count = le16(file, 4);
  if (count == 0) return bad_ico("its directory holds no picture");
  if (file.size() < ico_header + count * ico_entry)
    return bad_ico("its directory of " + n(count) + " pictures is cut short");
  Entry best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = ico_header + i * ico_entry;
    Entry entry{file[at] == 0 ? 256u : file[at], file[at + 1] == 0 ? 256u : file[at + 1], le16(file, at + 6),
                le32(file, at + 8), le32(file, at + 12)};
    const auto area = std::uint64_t{entry.width} * entry.height;
    const auto best_area = std::uint64_t{best.width} * best.height;
    if (area > best_area || (area == best_area && entry.depth > best.depth)) best = entry;
  }
  if (best.offset + best.length > file.size())
    return bad_ico("its picture of " + n(best.width) + " x " + n(best.height) +
                   " lies outside the file (bytes " + n(best.offset) + " to " + n(best.offset + best.length) +
                   " of " + n(file.size()) + ")");
  return best;
}

// The colour rows of a BMP picture, decoded into top-to-bottom RGBA.
struct Bitmap {
  Bytes dib;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 0;
  bool top_down = false;
  Bytes palette;  // 4 bytes an entry: blue, green, red, unused
  std::uint64_t rows_at = 0;
  std::uint64_t stride = 0;

  [[nodiscard]] std::uint64_t mask_at() const { return rows_at + stride * height; }
  [[nodiscard]] std::uint64_t mask_stride() const { return (std::uint64_t{width} + 31) / 32 * 4; }
  [[nodiscard]] bool has_mask() const { return mask_at() + mask_stride() * height <= dib.size(); }
  // Row `y` of the picture (0 at the top) as it lies in the file: rows are stored bottom up.
  [[nodiscard]] std::uint64_t file_row(std::uint32_t y) const { return top_down ? y : height - 1 - y; }
};

Result<Bitmap> read_bitmap_header(Bytes dib) {
  if (dib.size() < bmp_header)
    return bad_ico("its BMP picture of " + n(dib.size()) + " bytes is shorter than its " + n(bmp_header) +
                   "-byte header");
  const std::uint32_t header = le32(dib, 0);
  if (header < bmp_header || header > dib.size())
    return bad_ico("its BMP picture has a header size of " + n(header));
  const auto width = static_cast<std::int32_t>(le32(dib, 4));
  const auto stacked =
      static_cast<std::int32_t>(le32(dib, 8));  // the colour rows and the mask, one above the other
  const std::uint32_t depth = le16(dib, 14);
  const std::uint32_t compression = le32(dib, 16);
  const std::uint32_t colours = le32(dib, 32);
  if (width <= 0 || stacked == 0 || stacked == INT32_MIN)
    return bad_ico("its BMP picture has a size of " + std::to_string(width) + " x " +
                   std::to_string(stacked));
  if (compression != 0)
    return bad_ico("its BMP picture is compressed (method " + n(compression) + "), which icons are not");
  if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
    return bad_ico("its BMP picture has " + n(depth) + " bits a pixel; 1, 4, 8, 24 and 32 are read");

  Bitmap bitmap;
  bitmap.dib = dib;
  bitmap.width = static_cast<std::uint32_t>(width);
  bitmap.height = static_cast<std::uint32_t>(stacked < 0 ? -(stacked / 2) : stacked / 2);
  bitmap.depth = depth;
  bitmap.top_down = stacked < 0;
  if (auto bounded = Image::check_size(bitmap.width, bitmap.height); !bounded)
    return std::unexpected(bounded.error());
  std::uint64_t palette_bytes = 0;
  if (depth <= 8) {
    const std::uint64_t entries = colours == 0 ? 1u << depth : colours;
    if (entries > (1u << depth))
      return bad_ico("its BMP picture names " + n(entries) + " colours for " + n(depth) + " bits");
    palette_bytes = entries * 4;
    if (header + palette_bytes > dib.size()) return bad_ico("its BMP picture's palette is cut short");
    bitmap.palette = dib.subspan(header, palette_bytes);
  }
  bitmap.rows_at = header + palette_bytes;
  bitmap.stride = (std::uint64_t{bitmap.width} * depth + 31) / 32 * 4;
  if (bitmap.mask_at() > dib.size())
    return bad_ico("its BMP picture's rows are cut short: " + n(bitmap.height) + " rows of " +
                   n(bitmap.stride) + " bytes need " + n(bitmap.mask_at() - bitmap.rows_at) +
                   ", the picture holds " +
                   n(dib.size() - std::min<std::uint64_t>(bitmap.rows_at, dib.size())));
  if (depth < 32 && !bitmap.has_mask()) return bad_ico("its BMP picture's transparency mask is cut short");
  return bitmap;
}

Result<Image> decode_bitmap(Bytes dib) {
  auto header = read_bitmap_header(dib);
  if (!header) return std::unexpected(header.error());
  const Bitmap& bmp = *header;
  std::vector<std::uint8_t> rgba(std::size_t{bmp.width} * bmp.height * 4);
  const std::size_t palette_entries = bmp.palette.size() / 4;
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < bmp.height; ++y) {
    const std::uint8_t* row = dib.data() + bmp.rows_at + bmp.file_row(y) * bmp.stride;
    std::uint8_t* out = rgba.data() + std::size_t{y} * bmp.width * 4;
    for (std::uint32_t x = 0; x < bmp.width; ++x, out += 4) {
      const std::uint8_t* bgr = nullptr;
      if (bmp.depth <= 8) {
        const std::uint32_t bit = x * bmp.depth;
        const std::uint32_t index = (row[bit / 8] >> (8 - bmp.depth - bit % 8)) & ((1u << bmp.depth) - 1);
        if (index >= palette_entries)
          return bad_ico("its BMP picture uses colour " + n(index) + " of a palette of " +
                         n(palette_entries));
        bgr = bmp.palette.data() + std::size_t{index} * 4;
      } else {
        bgr = row + std::size_t{x} * (bmp.depth / 8);
      }
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
      out[3] = bmp.depth == 32 ? bgr[3] : 255;
      any_alpha = any_alpha || (bmp.depth == 32 && bgr[3] != 0);
    }
  }
  // A 32-bit picture whose alpha is all zero comes from before alpha: the mask says what shows.
  if ((bmp.depth < 32 || !any_alpha) && bmp.has_mask()) {
    for (std::uint32_t y = 0; y < bmp.height; ++y) {
      const std::uint8_t* mask = dib.data() + bmp.mask_at() + bmp.file_row(y) * bmp.mask_stride();
      for (std::uint32_t x = 0; x < bmp.width; ++x) {
        const bool clear = (mask[x / 8] >> (7 - x % 8)) & 1;
        rgba[(std::size_t{y} * bmp.width + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  } else if (!any_alpha) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  }
  return Image::from_rgba(std::move(rgba), bmp.width, bmp.height);
}

}  // namespace

Result<Image> decode_ico(Bytes file) {
  if (file.size() < ico_header || le16(file, 0) != 0 || le16(file, 2) != 1)
    return bad_ico("it is not an ICO file");
  auto entry = largest_entry(file);
  if (!entry) return std::unexpected(entry.error());
  const Bytes picture = file.subspan(entry->offset, entry->length);
  if (is_png(picture)) return decode_png(picture);
  return decode_bitmap(picture);
}

}  // namespace fw::modules
