#pragma once
// The GTK 3 + WebKitGTK 4.1 + Ayatana AppIndicator backend, for fw::Builder.
#include <memory>

#include "fw/runtime.hpp"

namespace fw::gtk {

std::unique_ptr<fw::Backend> make_backend();

}  // namespace fw::gtk
