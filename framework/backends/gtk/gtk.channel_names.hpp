#pragma once
// The names that the UI process and the web-process module of the page channel share.
namespace fw::gtk::channel {

// The isolated world of the bridge script, which alone holds the call key and the page generation.
inline constexpr const char* bridge_world = "brenvo-bridge";
// The bridge's global in that world: "KEY PAGE ", the head of every call of its document.
inline constexpr const char* head_global = "__brenvo_head";
// Set to true in that world by the module, so that the bridge leaves the page's request events alone.
inline constexpr const char* open_global = "__brenvo_channel_open";
// The user message of one page call, whose parameter is the text "KEY PAGE REQUEST"; its reply's
// parameter is the answer's text.
inline constexpr const char* call_message = "fw-page-call";

}  // namespace fw::gtk::channel
