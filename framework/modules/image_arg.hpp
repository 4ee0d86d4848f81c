#pragma once
// The picture that an icon argument of a menu or tray command names: an image's resource id (of the
// calling page), or the bytes of a PNG or ICO file, or a path to such a file inside the file scope.
#include <memory>

#include "fw/image.hpp"
#include "fw/invoke.hpp"

namespace fw::modules {

[[nodiscard]] Result<std::shared_ptr<const Image>> image_arg(const Invoke& call, std::string_view key);

}  // namespace fw::modules
