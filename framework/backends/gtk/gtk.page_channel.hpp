#pragma once
// The page channel: a module that WebKit loads into the web processes gives the top frame's page
// world a function that sends each call to the web view as a user message with a reply, without
// crossing into the bridge's isolated world (extension/page_channel.cpp). Without the module the
// page API falls back to the bridge's DOM events.
#include <webkit2/webkit2.h>

#include <cstddef>
#include <optional>
#include <string>

namespace fw::gtk {

// The folder that holds the module: beside an installed program, or in the build tree for a program
// that runs from it; nothing when neither holds it.
std::optional<std::string> page_channel_folder();

// Has the web processes of `context` load the module, with the size limit of one request. Called
// before the context's first web view.
void install_page_channel(WebKitWebContext* context, std::size_t max_request_bytes);

}  // namespace fw::gtk
