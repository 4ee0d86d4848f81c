// The `image` module on the headless backend: pictures from pixels, from PNG and ICO bytes and from
// files of the file scope, read back exactly; bad pictures and bombs refused with what is wrong; an
// image belongs to its page; the icon argument that menus and trays read, in its three forms.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fw/app.hpp"
#include "fw/image.hpp"
#include "fw/plugins/fs.hpp"
#include "fw/resources.hpp"
#include "fw/window.hpp"
#include "headless_app.hpp"
#include "image_arg.hpp"
#include "temp_home.hpp"

namespace fw::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- fixtures: tiny picture files made here -----------------------------------------------------

// A PNG file of `pixels` in libpng's `format` (with a colour map for a paletted one).
Bytes png_file(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t format,
               const void* colormap = nullptr, std::uint32_t entries = 0) {
  // Builds small PNG and ICO files in memory, using libpng, zlib and hand-written byte layouts.
  // These drive the image commands of a headless app through the Images fixture, which grants them
  // to main and map_* windows and gives the fs plugin a scope of a temporary home. Decoding cases
  // feed bytes to from_bytes and read the image back with size and rgba. Command cases cover new,
  // from_path and the icon argument that the IconTaker plugin reads. Further tests check that an
  // image is owned and freed with its page, and that ResourceTable bounds each page's bytes.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = entries;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only computes the size the PNG needs; the second writes into a
  // buffer of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colormap)) << image.message;
  // Shrinks the buffer to what the second call actually wrote.
  out.resize(size);
  return out;
}

// 3 x 2 pixels: red, half-clear green, blue above white, black and a clear pixel.
const Bytes picture = {255, 0,   0,   255, 0, 255, 0, 128, 0, 0, 255, 255,
                       255, 255, 255, 255, 0, 0,   0, 255, 0, 0, 0,   0};
// Decoding this must give back `picture` byte for byte.
Bytes picture_png() { return png_file(picture.data(), 3, 2, PNG_FORMAT_RGBA); }

// Big-endian, most significant byte first, as PNG stores lengths and fields.
void put32be(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One PNG chunk: length, four-letter type, data, then a CRC-32 computed over the type and data
// only, not the length.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
  Bytes chunk(type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  put32be(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
  put32be(out, static_cast<std::uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
}

// A decompression bomb: a PNG file whose header names width x height RGBA pixels, of a few hundred
// bytes (its pixel data would inflate to all of them).
Bytes png_bomb(std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put32be(header, width);
  put32be(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  // Deflated zeros take few bytes, so the file stays small whatever size the header claims. The
  // expected refusals name the header's dimensions.
  const Bytes zeros(64 * 1024);
  uLongf size = compressBound(zeros.size());
  Bytes deflated(size);
  compress(deflated.data(), &size, zeros.data(), zeros.size());
  deflated.resize(size);
  put_chunk(out, "IDAT", deflated);
  put_chunk(out, "IEND", {});
  return out;
}

// Writes the low `bytes` bytes of v, little-endian, as ICO and BMP fields are stored.
void put_le(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A BMP picture as an ICO entry holds it: the header (height counts the colour rows and the mask),
// the palette, then each row of `rows` and of `mask` (bottom row first) padded to 4 bytes.
Bytes bmp_entry(std::int32_t width, std::int32_t height, std::uint16_t depth, const Bytes& palette,
                const std::vector<Bytes>& rows, const std::vector<Bytes>& mask) {
  Bytes out;
  // A 40-byte info header. A negative height, for top-down rows, doubles to a negative value too.
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(width), 4);
  put_le(out, static_cast<std::uint32_t>(height * 2), 4);
  put_le(out, 1, 2);
  put_le(out, depth, 2);
  put_le(out, 0, 4);  // no compression
  for (int i = 0; i < 3; ++i) put_le(out, 0, 4);
  // Four bytes per palette colour, so the colour count is palette.size() / 4.
  put_le(out, static_cast<std::uint32_t>(palette.size() / 4), 4);
  put_le(out, 0, 4);
  out.insert(out.end(), palette.begin(), palette.end());
  for (const auto* part : {&rows, &mask})
    for (Bytes row : *part) {
      // Pads each row up to a multiple of 4 bytes: three 24-bit pixels (9 bytes) become 12, and a
      // one-byte mask row becomes 4.
      row.resize((row.size() + 3) / 4 * 4);
      out.insert(out.end(), row.begin(), row.end());
    }
  return out;
}

// One ICO picture, with the width, height and depth its directory record states. `data` is a PNG
// file or a BMP picture from bmp_entry.
struct IcoEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint16_t depth;
  Bytes data;
};

// Writes the 6-byte header with the entry count, then one 16-byte record per entry, then every
// entry's data in the same order. Each offset points past the header and all records, plus the
// sizes of earlier entries. With one entry, its data starts at 6 + 16 = 22.
Bytes ico_file(const std::vector<IcoEntry>& entries) {
  Bytes out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);
  put_le(out, static_cast<std::uint32_t>(entries.size()), 2);
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const auto& e : entries) {
    out.insert(out.end(), {e.width, e.height, 0, 0});
    put_le(out, 1, 2);
    put_le(out, e.depth, 2);
    put_le(out, static_cast<std::uint32_t>(e.data.size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const auto& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

// The mask of the 3 x 2 picture: the bottom right pixel is clear.
const std::vector<Bytes> picture_mask = {{0x20}, {0x00}};
// The picture's colours as a palette (blue, green, red, unused): red, green, blue, white, black.
const Bytes picture_palette = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0};
// The picture as it reads from a BMP picture without alpha: green is opaque.
Bytes opaque_picture() {
  // Byte 7 is the green pixel's alpha.
  Bytes p = picture;
  p[7] = 255;
  return p;
}

// Bytes travel as a JSON array of numbers; new_text_pixels shows that a string is refused.
Json json_bytes(const Bytes& bytes) { return Json(bytes); }

// What size and rgba answer for an image of these pixels.
std::string expected(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  // Joined as read_back joins them: size, then rgba, each with its `ok: ` prefix.
  return "ok: " + Json{{"height", height}, {"width", width}}.dump() + " ok: " + Json(rgba).dump();
}

// --- the road -------------------------------------------------------------------------------

const std::vector<std::string> image_commands = {
    "plugin:image|new",  "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|rgba",
    "plugin:image|size", "plugin:resources|close",  "plugin:icon|take"};

// "plugin:icon|take" reads its `icon` argument as menus and trays do and answers the picture's size.
class IconTaker final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "icon"; }
  // Answers the width and height, or rejects with image_arg's message when the argument is an id,
  // path or bytes it cannot use.
  bool handle(Invoke& call) override {
    auto image = modules::image_arg(call, "icon");
    if (!image)
      call.reject(image.error().display());
    else
      call.resolve(Json{{"width", (*image)->width()}, {"height", (*image)->height()}});
    return true;
  }
};

class Images : public ::testing::Test {
 protected:
  Images() {
    // pic.png lies inside the scoped home and outside/pic.png does not; link.png is a symlink in
    // the home pointing to the outside file.
    files.write("home/ann/pic.png", as_text(picture_png()));
    files.write("home/ann/not-a-picture.txt", "hello");
    files.write("outside/pic.png", as_text(picture_png()));
    files.symlink(files.path("outside/pic.png"), "home/ann/link.png");
    // The image commands, resources|close and icon|take are granted to main and to windows
    // matching map_*, so map_1 can use them too.
    GrantTable grants = grants_for(image_commands, {"main", "map_*"});
    ScopeRecord scope;
    scope.allow.push_back(Json{{"path", "$HOME/**"}});
    grants.globalScopes.insert("fs", scope);
    // The resolver sets HOME to the temporary home. The fs plugin is installed so that from_path
    // can apply the scope.
    app = std::make_unique<HeadlessApp>(make_context(std::move(grants)), [&](Builder& builder) {
      builder.paths(PathResolver({{"HOME", home()}})).plugin(plugins::fs::init());
      builder.plugin(std::make_unique<IconTaker>());
    });
    app->start();
  }

  static std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
  [[nodiscard]] std::string home() const { return files.path("home/ann"); }

  // "ok: JSON" or "err: text".
  std::string call(const std::string& command, const Json& args, const std::string& window = "main") {
    auto reply = app->call(window, "plugin:" + command, args);
    // A call with no reply at all shows as its own text, so tests compare it like any answer.
    if (!reply) return "(no answer)";
    if (reply->ok) return "ok: " + reply->payload;
    // An error payload is a JSON string, parsed so the text compares plainly.
    return "err: " + Json::parse(reply->payload).get<std::string>();
  }
  // The image's size and pixels as the page reads them back.
  std::string read_back(const std::string& made, const std::string& window = "main") {
    // Errors pass through unchanged, so a case can expect either read-back pixels or the error
    // that prevented the image.
    if (!made.starts_with("ok: ")) return made;
    // The made answer is the resource id. The same page reads it back, since another page cannot
    // reach it.
    const Json rid = Json::parse(made.substr(4));
    return call("image|size", {{"rid", rid}}, window) + " " + call("image|rgba", {{"rid", rid}}, window);
  }

  plugintest::TempDir files;
  std::unique_ptr<HeadlessApp> app;
};

template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// --- decoding -------------------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  Bytes file;
  std::string answer;  // the read-back answer, or the error (matched up to its length when it ends in ": ")
};

std::vector<DecodeCase> decode_cases() {
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 9, 9, 9};
  const Bytes palette = {255, 0, 0, 255, 0, 0, 255, 128};  // RGBA colour map: red, half-clear blue
  const Bytes indices = {0, 1, 1, 0};
  Bytes truncated = picture_png();
  // Cutting 20 bytes removes the 12-byte IEND chunk and 8 bytes before it. The decoder's message
  // may vary, so the case matches by prefix.
  truncated.resize(truncated.size() - 20);
  Bytes corrupt = picture_png();
  corrupt[corrupt.size() - 16] ^= 0x55;  // inside the pixel data, whose check sum no longer holds
  // BMP rows go bottom row first, in blue, green, red, alpha order. The bottom row holds white,
  // black and the clear pixel; the top row holds red, half-clear green and blue.
  const std::vector<Bytes> rows32 = {{255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0},
                                     {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255}};
  std::vector<Bytes> rows32_no_alpha = rows32;
  for (auto& row : rows32_no_alpha)
    for (std::size_t i = 3; i < row.size(); i += 4) row[i] = 0;
  // The same rows in blue, green, red. The clear pixel is stored black, and the mask clears it.
  const std::vector<Bytes> rows24 = {{255, 255, 255, 0, 0, 0, 0, 0, 0}, {0, 0, 255, 0, 255, 0, 255, 0, 0}};
  Bytes opaque_masked = opaque_picture();
  const auto bmp = [](std::uint16_t depth, const Bytes& palette_, const std::vector<Bytes>& rows,
                      const std::vector<Bytes>& mask = picture_mask) {
    return ico_file({{3, 2, depth, bmp_entry(3, 2, depth, palette_, rows, mask)}});
  };
  // Top-down rows come top row first. The zero mask leaves alpha to the pixel data.
  Bytes top_down = bmp_entry(3, -2, 32, {}, {rows32[1], rows32[0]}, {{0}, {0}});
  // The 24-bit entry is 72 bytes: a 40-byte header, 2 rows of 12, and 2 mask rows of 4. It sits at
  // offset 22 and ends at byte 94; cutting 10 leaves the 84 the error reports.
  Bytes cut_file = bmp(24, {}, rows24);
  cut_file.resize(cut_file.size() - 10);
  // One record is present, but the header's count is overwritten to 2, so the second record would
  // lie past the file's end.
  Bytes short_directory = ico_file({{3, 2, 32, {}}});
  short_directory[4] = 2;

  // Paletted BMP rows index picture_palette bottom row first; for example, {3, 4, 4} is white,
  // black, black. The bomb headers are refused before decoding: a side of 100000 passes 16384, and
  // 16384 x 16384 x 4 = 1073741824 RGBA bytes pass 67108864. ico_bmp_bomb's directory says 0 x 0,
  // but its BMP header says 20000. In ico_bmp_entry_cut_short, rows of 3 bytes pad to 4, giving 8,
  // while 2 rows of 9 padded to 12 need 24.
  return {
      {"rgba_png", picture_png(), expected(3, 2, picture)},
      {"rgb_png", png_file(rgb.data(), 3, 2, PNG_FORMAT_RGB),
       expected(3, 2, {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                       255, 255, 255, 255, 0, 0,   0, 255, 9, 9, 9,   255})},
      {"paletted_png", png_file(indices.data(), 2, 2, PNG_FORMAT_RGBA_COLORMAP, palette.data(), 2),
       expected(2, 2, {255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 255, 128, 255, 0, 0, 255})},
      {"truncated_png", truncated, "err: cannot decode the PNG image: "},
      {"corrupt_png", corrupt, "err: cannot decode the PNG image: IDAT: CRC error"},
      {"bomb_png_side", png_bomb(100000, 100000),
       "err: an image of 100000 x 100000 pixels is refused: no side may pass 16384 pixels"},
      {"bomb_png_bytes", png_bomb(16384, 16384),
       "err: an image of 16384 x 16384 pixels is refused: its 1073741824 bytes of RGBA pass the bound of "
       "67108864"},
      {"neither_png_nor_ico",
       {'G', 'I', 'F', '8', '9', 'a'},
       "err: cannot decode the image: it is neither a PNG nor an ICO file"},
      {"no_bytes", {}, "err: cannot decode an image of no bytes"},
      // ICO: the largest entry is taken, whatever its order.
      {"ico_png_entry",
       ico_file({{1, 1, 32, png_file(picture.data(), 1, 1, PNG_FORMAT_RGBA)}, {3, 2, 32, picture_png()}}),
       expected(3, 2, picture)},
      {"ico_bmp_32_alpha", bmp(32, {}, rows32, {{0}, {0}}), expected(3, 2, picture)},
      {"ico_bmp_32_top_down", ico_file({{3, 2, 32, top_down}}), expected(3, 2, picture)},
      {"ico_bmp_32_mask_only", bmp(32, {}, rows32_no_alpha), expected(3, 2, opaque_masked)},
      {"ico_bmp_24", bmp(24, {}, rows24), expected(3, 2, opaque_masked)},
      {"ico_bmp_8", bmp(8, picture_palette, {{3, 4, 4}, {0, 1, 2}}), expected(3, 2, opaque_masked)},
      {"ico_bmp_4", bmp(4, picture_palette, {{0x34, 0x40}, {0x01, 0x20}}), expected(3, 2, opaque_masked)},
      {"ico_bmp_1", bmp(1, {0, 0, 0, 0, 255, 255, 255, 0}, {{0x40}, {0xa0}}),
       expected(3, 2, {255, 255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255,
                       0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   0})},
      {"ico_bmp_palette_index_outside", bmp(8, {0, 0, 0, 0, 1, 1, 1, 0}, {{3, 0, 0}, {0, 0, 0}}),
       "err: cannot decode the ICO image: its BMP picture uses colour 3 of a palette of 2"},
      {"ico_bmp_16_bits", bmp(16, {}, {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}),
       "err: cannot decode the ICO image: its BMP picture has 16 bits a pixel; 1, 4, 8, 24 and 32 are read"},
      {"ico_file_cut_short", cut_file,
       "err: cannot decode the ICO image: its picture of 3 x 2 lies outside the file (bytes 22 to 94 of 84)"},
      {"ico_bmp_entry_cut_short", ico_file({{3, 2, 24, bmp_entry(3, 2, 24, {}, {{0, 0, 0}, {0, 0, 0}}, {})}}),
       "err: cannot decode the ICO image: its BMP picture's rows are cut short: 2 rows of 12 bytes need 24, "
       "the picture holds 8"},
      {"ico_bmp_mask_cut_short", ico_file({{3, 2, 24, bmp_entry(3, 2, 24, {}, rows24, {{0}})}}),
       "err: cannot decode the ICO image: its BMP picture's transparency mask is cut short"},
      {"ico_bmp_bomb", ico_file({{0, 0, 32, bmp_entry(20000, 20000, 32, {}, {}, {})}}),
       "err: an image of 20000 x 20000 pixels is refused: no side may pass 16384 pixels"},
      {"ico_directory_cut_short", short_directory,
       "err: cannot decode the ICO image: its directory of 2 pictures is cut short"},
      {"ico_no_entries",
       {0, 0, 1, 0, 0, 0},
       "err: cannot decode the ICO image: its directory holds no picture"},
      {"ico_header_cut_short", {0, 0, 1, 0}, "err: cannot decode the ICO image: it is not an ICO file"},
  };
}

class Decoding : public Images, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decoding, FromBytesReadsBackOrSaysWhatIsWrong) {
  const auto& c = GetParam();
  // from_bytes makes an image resource, and read_back asks the same page for its size and pixels,
  // or passes the error on.
  const std::string answer = read_back(call("image|from_bytes", {{"bytes", json_bytes(c.file)}}));
  // An expected text ending in ": " must be followed by some detail, not merely equalled.
  if (c.answer.ends_with(": "))
    EXPECT_TRUE(answer.starts_with(c.answer) && answer.size() > c.answer.size()) << answer;
  else
    EXPECT_EQ(answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(Image, Decoding, ::testing::ValuesIn(decode_cases()), case_name<DecodeCase>);

// --- the commands ---------------------------------------------------------------------------

struct CommandCase {
  const char* name;
  const char* command;
  Json args;
  std::string answer;
};

class Commands : public Images, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, AnswerAsExpected) {
  const auto& c = GetParam();
  // HOME and OUTSIDE stand for the temporary home and a folder beside it.
  const auto place = [&](std::string text) {
    for (const auto& [word, folder] :
         {std::pair{std::string("HOME"), home()}, {"OUTSIDE", files.path("outside")}})
      for (std::string::size_type at; (at = text.find(word)) != std::string::npos;)
        text.replace(at, word.size(), folder);
    return text;
  };
  std::string answer = call(c.command, Json::parse(place(c.args.dump())));
  // size and icon|take answer a size, not a resource id, so they are not read back.
  if (std::string(c.command) != "image|size" && std::string(c.command) != "icon|take")
    answer = read_back(answer);
  const std::string expected_answer = place(c.answer);
  if (expected_answer.ends_with(": "))
    EXPECT_TRUE(answer.starts_with(expected_answer)) << answer;
  else
    EXPECT_EQ(answer, expected_answer);
}

// The size answer for the 3 x 2 picture.
const std::string size_3x2 = R"(ok: {"height":2,"width":3})";

// Byte counts trace as width x height x 4: 3 x 2 needs 24, not 20; 5000 x 5000 needs 100000000,
// above 67108864. from_path refuses relative paths, paths outside the scope, a symlink leading out
// and a `..` climb, each named as given. icon|take accepts a resource id, a scoped path or file
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Image, Commands,
    ::testing::Values(
        CommandCase{
            "new", "image|new", {{"rgba", picture}, {"width", 3}, {"height", 2}}, expected(3, 2, picture)},
        CommandCase{"new_wrong_byte_count",
                    "image|new",
                    {{"rgba", Bytes(20)}, {"width", 3}, {"height", 2}},
                    "err: an image of 3 x 2 pixels needs 24 bytes of RGBA, not 20"},
        CommandCase{"new_no_pixels",
                    "image|new",
                    {{"rgba", Bytes{}}, {"width", 0}, {"height", 2}},
                    "err: an image needs a width and a height of at least 1"},
        CommandCase{
            "new_too_large",
            "image|new",
            {{"rgba", Bytes{}}, {"width", 5000}, {"height", 5000}},
            "err: an image of 5000 x 5000 pixels is refused: its 100000000 bytes of RGBA pass the bound of "
            "67108864"},
        CommandCase{"new_not_a_byte",
                    "image|new",
                    {{"rgba", {1, 2, 256, 4}}, {"width", 1}, {"height", 1}},
                    "err: invalid args `rgba` for command `new`: item 2 is 256, not a byte from 0 to 255"},
        CommandCase{"new_text_pixels",
                    "image|new",
                    {{"rgba", "abcd"}, {"width", 1}, {"height", 1}},
                    "err: invalid args `rgba` for command `new`: expected an array of bytes, found string"},
        CommandCase{"new_fractional_width",
                    "image|new",
                    {{"rgba", Bytes(4)}, {"width", 1.5}, {"height", 1}},
                    "err: invalid args `width` for command `new`: expected a whole number from 0 to "
                    "9007199254740991, found 1.5"},
        CommandCase{"from_bytes_missing", "image|from_bytes", Json::object(),
                    "err: invalid args `bytes` for command `from_bytes`: "},
        CommandCase{
            "from_path_inside_scope", "image|from_path", {{"path", "HOME/pic.png"}}, expected(3, 2, picture)},
        CommandCase{"from_path_outside_scope",
                    "image|from_path",
                    {{"path", "OUTSIDE/pic.png"}},
                    "err: path not allowed: `OUTSIDE/pic.png` is outside the file scope"},
        CommandCase{"from_path_through_a_symlink_out",
                    "image|from_path",
                    {{"path", "HOME/link.png"}},
                    "err: path not allowed: `HOME/link.png` is outside the file scope"},
        CommandCase{"from_path_up_and_out",
                    "image|from_path",
                    {{"path", "HOME/../../outside/pic.png"}},
                    "err: path not allowed: `HOME/../../outside/pic.png` is outside the file scope"},
        CommandCase{"from_path_relative",
                    "image|from_path",
                    {{"path", "pic.png"}},
                    "err: path not allowed: `pic.png` is not an absolute path"},
        CommandCase{"from_path_missing",
                    "image|from_path",
                    {{"path", "HOME/none.png"}},
                    "err: cannot read `HOME/none.png`: No such file or directory"},
        CommandCase{"from_path_folder", "image|from_path", {{"path", "HOME"}}, "err: cannot read `HOME`: "},
        CommandCase{"from_path_not_a_picture",
                    "image|from_path",
                    {{"path", "HOME/not-a-picture.txt"}},
                    "err: cannot decode the image: it is neither a PNG nor an ICO file"},
        CommandCase{"size_unknown_rid", "image|size", {{"rid", 99}}, "err: resource id 99 is not open"},
        CommandCase{"size_no_rid", "image|size", Json::object(),
                    "err: invalid args `rid` for command `size`: command size missing required key rid"},
        CommandCase{"icon_from_bytes", "icon|take", {{"icon", picture_png()}}, size_3x2},
        CommandCase{"icon_from_path", "icon|take", {{"icon", "HOME/pic.png"}}, size_3x2},
        CommandCase{"icon_from_path_outside",
                    "icon|take",
                    {{"icon", "OUTSIDE/pic.png"}},
                    "err: path not allowed: `OUTSIDE/pic.png` is outside the file scope"},
        CommandCase{"icon_from_bad_bytes",
                    "icon|take",
                    {{"icon", {1, 2, 3}}},
                    "err: cannot decode the image: it is neither a PNG nor an ICO file"},
        CommandCase{"icon_unknown_rid", "icon|take", {{"icon", 42}}, "err: resource id 42 is not open"},
        CommandCase{
            "icon_of_another_kind",
            "icon|take",
            {{"icon", true}},
            "err: invalid args `icon` for command `take`: expected the resource id of an image, a path or "
            "the bytes of a PNG or ICO file"}),
    case_name<CommandCase>);

TEST_F(Images, AnImageBelongsToThePageThatMadeItAndGoesWithIt) {
  ASSERT_TRUE(WindowBuilder(app->handle(), "map_1", WebviewUrl{}).build());
  const std::string made = call("image|from_bytes", {{"bytes", picture_png()}}, "map_1");
  // The road's first image gets resource id 1, owned by map_1's page.
  ASSERT_EQ(made, "ok: 1");
  EXPECT_EQ(call("image|size", {{"rid", 1}}), "err: resource id 1 is not open") << "another page's image";
  EXPECT_EQ(call("icon|take", {{"icon", 1}}), "err: resource id 1 is not open") << "nor as an icon";
  EXPECT_EQ(call("image|size", {{"rid", 1}}, "map_1"), size_3x2);
  // Navigating map_1 closes its old page's resources, emptying the table.
  app->backend->navigate("map_1", std::string(app_origin) + "/next");
  EXPECT_EQ(call("image|size", {{"rid", 1}}, "map_1"), "err: resource id 1 is not open") << "the page went";
  EXPECT_EQ(app->handle().resources().size(), 0u);

  // Ids keep counting after the first image was freed, so main's new image gets 2.
  ASSERT_EQ(call("image|new", {{"rgba", picture}, {"width", 3}, {"height", 2}}), "ok: 2");
  EXPECT_EQ(call("icon|take", {{"icon", 2}}), size_3x2);
  // After resources|close, reads fail as for an unknown id.
  EXPECT_EQ(call("resources|close", {{"rid", 2}}), "ok: null");
  EXPECT_EQ(call("image|rgba", {{"rid", 2}}), "err: resource id 2 is not open") << "closed";
}

TEST_F(Images, WithoutTheFileAccessPluginNoPathIsRead) {
  // A separate app grants the image commands to main only, with no fs plugin and no scope.
  HeadlessApp bare(make_context(grants_for(image_commands, {"main"})));
  bare.start();
  // The path is absolute and under the home, yet it is refused for lack of any file scope.
  auto reply = bare.call("main", "plugin:image|from_path", {{"path", home() + "/pic.png"}});
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->ok);
  EXPECT_EQ(Json::parse(reply->payload),
            "cannot read `" + home() + "/pic.png`: the application has no file scope");
}

// --- the page's budget ----------------------------------------------------------------------

struct Sized final : Resource {
  // Reports a fixed byte size to the table's budget and nothing more.
  explicit Sized(std::size_t bytes) : bytes_(bytes) {}
  [[nodiscard]] std::size_t byte_size() const override { return bytes_; }
  std::size_t bytes_;
};

TEST(ResourceBudget, APagesResourcesHoldABoundedNumberOfBytes) {
  ResourceTable table;
  const PageRef page{"main", 1};
  const PageRef other{"map_1", 1};
  constexpr std::size_t mib = 1u << 20;
  ASSERT_TRUE(table.add(page, std::make_shared<Sized>(100 * mib)));
  ASSERT_TRUE(table.add(page, std::make_shared<Sized>(100 * mib)));
  // Main holds 100 + 100 MiB = 209715200 bytes. Another 56 MiB + 1 = 58720257 would pass
  // 268435456, so the add fails.
  auto over = table.add(page, std::make_shared<Sized>(56 * mib + 1));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "a page's resources can hold at most 268435456 bytes: this one's 58720257 do "
            "not fit beside the 209715200 it holds");
  EXPECT_TRUE(table.add(page, std::make_shared<Sized>(56 * mib))) << "up to the budget exactly";
  EXPECT_TRUE(table.add(other, std::make_shared<Sized>(200 * mib))) << "each page has a budget of its own";
  // Main now holds exactly the budget, so even one more byte is refused.
  EXPECT_FALSE(table.add(page, std::make_shared<Sized>(1)));
  // Closing resource 1 returns its 100 MiB.
  ASSERT_TRUE(table.close(page, 1));
  EXPECT_TRUE(table.add(page, std::make_shared<Sized>(100 * mib)))
      << "a closed resource gives its bytes back";
}

}  // namespace
}  // namespace fw::testing
