// The `image` module. Each picture is an Image resource of the calling page, within Image's bounds
// and the page's resource budget.
#include "fw/modules/image.hpp"

#include "args.hpp"
#include "fw/app.hpp"
#include "image_arg.hpp"
#include "image_decode.hpp"

namespace fw::modules::image {
namespace {

// The new image's resource id.
Result<Json> hold(const Invoke& call, Result<Image> image) {
  // An error from decoding or building passes through untouched; a good image becomes a resource
  // only if the table accepts it for the calling page.
  if (!image) return std::unexpected(image.error());
  auto rid = call.app().resources().add(caller(call), std::make_shared<Image>(std::move(*image)));
  if (!rid) return std::unexpected(rid.error());
  return Json(*rid);
}

Result<Json> make(const Invoke& call) {
  auto width = id_arg(call, "width");
  if (!width) return std::unexpected(width.error());
  auto height = id_arg(call, "height");
  if (!height) return std::unexpected(height.error());
  // The size is checked before the rgba argument is even read, so a bad width or height is
  // reported first.
  if (auto bounded = Image::check_size(*width, *height); !bounded) return std::unexpected(bounded.error());
  auto rgba = bytes_arg(call, "rgba");
  if (!rgba) return std::unexpected(rgba.error());
  return hold(call, Image::from_rgba(std::move(*rgba), static_cast<std::uint32_t>(*width),
                                     static_cast<std::uint32_t>(*height)));
}

Result<Json> from_bytes(const Invoke& call) {
  auto bytes = bytes_arg(call, "bytes");
  if (!bytes) return std::unexpected(bytes.error());
  return hold(call, decode_image(*bytes));
}

Result<Json> from_path(const Invoke& call) {
  auto path = call.text_arg("path");
  if (!path) return std::unexpected(path.error());
  return hold(call, image_from_path(call, *path));
}

// The pixels as a JSON array of numbers, written straight into its text.
void answer_rgba(Invoke& call) {
  // held_image fetches the picture named by the `rid` argument from the caller's own resources.
  auto image = held_image(call, "rid");
  // Answers through the call itself rather than through a Result, because its answer is JSON text
  // built by hand instead of a Json value.
  if (!image) return call.reject(image.error().display());
  const auto& rgba = (*image)->rgba();
  std::string text;
  // Each byte takes at most three digits and a comma, plus two brackets: the two bytes 255 and 0
  // reserve 10 characters and use 7 of them for [255,0].
  text.reserve(rgba.size() * 4 + 2);
  text += '[';
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(rgba[i]);
  }
  text += ']';
  call.resolve_json_text(std::move(text));
}

Result<Json> size(const Invoke& call) {
  auto image = held_image(call, "rid");
  if (!image) return std::unexpected(image.error());
  return Json{{"width", (*image)->width()}, {"height", (*image)->height()}};
}

class ImageModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "image"; }

  // An unknown command returns false, so it counts as not handled; each known command answers the
  // call exactly once before true is returned.
  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "new")
      call.answer(make(call));
    else if (command == "from_bytes")
      call.answer(from_bytes(call));
    else if (command == "from_path")
      call.answer(from_path(call));
    else if (command == "rgba")
      answer_rgba(call);
    else if (command == "size")
      call.answer(size(call));
    else
      return false;
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<ImageModule>(); }

}  // namespace fw::modules::image
