#pragma once
// The picture that an icon argument of a menu or tray command names: an image's resource id (of the
// calling page), or the bytes of a PNG or ICO file, or a path to such a file inside the file scope.
#include <memory>

#include "fw/image.hpp"
#include "fw/invoke.hpp"

namespace fw::modules {

[[nodiscard]] Result<std::shared_ptr<const Image>> image_arg(const Invoke& call, std::string_view key);

// The image that the calling page holds under the resource id in argument `key`.
[[nodiscard]] Result<std::shared_ptr<const Image>> held_image(const Invoke& call, std::string_view key);

// The picture file at `path`, read only where the file scope admits it, and decoded.
[[nodiscard]] Result<Image> image_from_path(const Invoke& call, std::string_view path);

// The largest picture file read from a path: an uncompressed picture at Image's bounds, with room
// for its mask and its other chunks.
inline constexpr std::size_t max_image_file_bytes = Image::max_bytes + Image::max_bytes / 2;

}  // namespace fw::modules
