#pragma once
// The framework's `image` module ("plugin:image|CMD"): pictures that a page makes from RGBA pixels,
// from the bytes of a PNG or ICO file, or from such a file inside the file scope, and holds as its
// resources; it reads back their pixels and size.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::modules::image {

std::unique_ptr<Plugin> init();

}  // namespace fw::modules::image
