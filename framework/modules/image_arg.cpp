/*
 * Turns one argument of a page's call into a shared, read-only Image, choosing the route by the
 * argument's JSON type. A string is a path read through the application's file scope, an array is
 * the file's bytes, and a number is the resource id of an image the caller already holds. Paths
 * and bytes both end in decode_image, while held images come from the resource table and are
 * checked by their dynamic type. Each failing step returns its own error unchanged through the
 * Result.
 */
#include "image_arg.hpp"

#include "args.hpp"
#include "fw/app.hpp"
#include "image_decode.hpp"

namespace fw::modules {
namespace {

// A view over the string's own storage, not a copy, so it lasts only as long as `data`;
// image_from_path decodes before `data` goes out of scope.
std::span<const std::uint8_t> as_bytes(const std::string& data) {
  return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

Result<std::shared_ptr<const Image>> shared(Result<Image> image) {
  if (!image) return std::unexpected(image.error());
  return std::make_shared<const Image>(std::move(*image));
}

}  // namespace

Result<std::shared_ptr<const Image>> held_image(const Invoke& call, std::string_view key) {
  auto rid = id_arg(call, key);
  if (!rid) return std::unexpected(rid.error());
  auto resource = call.app().resources().get(caller(call), *rid);
  if (!resource) return std::unexpected(resource.error());
  auto image = std::dynamic_pointer_cast<const Image>(*resource);
  if (!image) return std::unexpected(invalid_args(call, key, "the resource is not an image"));
  return image;
}

Result<Image> image_from_path(const Invoke& call, std::string_view path) {
  const ScopedFiles* files = call.app().scoped_files();
  if (files == nullptr)
    return fail(ErrorKind::Other,
                "cannot read `" + std::string(path) + "`: the application has no file scope");
  auto data = files->read(path, max_image_file_bytes);
  if (!data) return std::unexpected(data.error());
  return decode_image(as_bytes(*data));
}

Result<std::shared_ptr<const Image>> image_arg(const Invoke& call, std::string_view key) {
  const Json* value = call.find_arg(key);
  if (value != nullptr && value->is_string())
    return shared(image_from_path(call, value->get_ref<const std::string&>()));
  if (value != nullptr && value->is_array()) {
    auto bytes = bytes_arg(call, key);
    if (!bytes) return std::unexpected(bytes.error());
    return shared(decode_image(*bytes));
  }
  // Missing, null, boolean and object arguments all end here; only a number goes on to held_image,
  // which reads it again through id_arg.
  if (value == nullptr || !value->is_number())
    return std::unexpected(invalid_args(call, key,
                                        "expected the resource id of an image, a path or the bytes of "
                                        "a PNG or ICO file"));
  return held_image(call, key);
}

}  // namespace fw::modules
