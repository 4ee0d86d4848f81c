#pragma once
// The dialog plugin: native message, confirmation and file dialogs; its page script replaces the
// page's alert and confirm.
#include <memory>

#include "fw/plugin.hpp"

namespace fw::plugins::dialog {
std::unique_ptr<Plugin> init();
}
