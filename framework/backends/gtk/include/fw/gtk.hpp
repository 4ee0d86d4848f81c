#pragma once
// The GTK 3 + WebKitGTK 4.1 + Ayatana AppIndicator backend. fw::make_default_backend() returns it
// in programs that link fw_gtk; make_backend() is for programs that pick it by name.
#include <memory>

#include "fw/runtime.hpp"

namespace fw::gtk {

std::unique_ptr<fw::Backend> make_backend();

}  // namespace fw::gtk
