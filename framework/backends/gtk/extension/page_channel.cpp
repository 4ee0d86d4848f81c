// The web-process end of the page channel, a module that WebKit loads into the application's web
// processes. The page world of every top-level document gets one function, __brenvo_channel(text,
// done), which the page API takes (and deletes from window) before any page script runs. It sends
// "HEAD TEXT" to the web view as one user message and calls done(answer) with the answer's text.
// HEAD, the call key and the page generation, is what the bridge script of the isolated world
// holds for this document: it is read from that world natively, so the key never exists in the
// page world. Frames other than the top one get nothing, and a document replaced since keeps the
// head of its own generation, whose calls the native side drops.
//
// A request over the size limit is answered here with the refusal text and never copied into the UI
// process; the requests of one document that are not answered yet hold at most LIMIT bytes
// together (one larger request alone), later ones wait here.
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "../gtk.channel_names.hpp"

namespace {

using fw::gtk::channel::call_message;
constexpr const char* channel_name = "__brenvo_channel";

WebKitScriptWorld* bridge_script_world = nullptr;
std::size_t limit = 16u << 20;

struct Waiting {
  std::string text;
  JSCValue* done;
};

// One document's channel.
struct Channel {
  WebKitWebPage* page = nullptr;
  JSCContext* bridge = nullptr;  // the bridge's world of the same document, until the head is read
  std::string head;
  std::size_t in_flight = 0;
  std::deque<Waiting> waiting;

  ~Channel() {
    if (bridge != nullptr) g_object_unref(bridge);
    for (Waiting& w : waiting) g_object_unref(w.done);
    g_object_unref(page);
  }
};

struct Call {
  std::shared_ptr<Channel> channel;
  JSCValue* done;
  std::size_t bytes;
};

void answer(JSCValue* done, const char* text) {
  JSCValue* value = jsc_value_function_call(done, G_TYPE_STRING, text, G_TYPE_NONE);
  if (value != nullptr) g_object_unref(value);
  jsc_context_clear_exception(jsc_value_get_context(done));
}

void send(const std::shared_ptr<Channel>& channel, std::string_view text, JSCValue* done);

void drain(const std::shared_ptr<Channel>& channel) {
  while (!channel->waiting.empty() &&
         (channel->in_flight == 0 || channel->in_flight + channel->waiting.front().text.size() <= limit)) {
    Waiting next = std::move(channel->waiting.front());
    channel->waiting.pop_front();
    send(channel, next.text, next.done);
    g_object_unref(next.done);
  }
}

void replied(GObject* page, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  // No reply (an error) is a call that the native side let go: nobody is answered.
  if (WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, nullptr)) {
    GVariant* text = webkit_user_message_get_parameters(reply);
    if (text != nullptr && g_variant_is_of_type(text, G_VARIANT_TYPE_STRING)) {
      answer(call->done, g_variant_get_string(text, nullptr));
    }
    g_object_unref(reply);
  }
  g_object_unref(call->done);
  call->channel->in_flight -= call->bytes;
  drain(call->channel);
}

void send(const std::shared_ptr<Channel>& channel, std::string_view text, JSCValue* done) {
  const std::size_t size = channel->head.size() + text.size();
  char* message = static_cast<char*>(g_malloc(size + 1));
  channel->head.copy(message, channel->head.size());
  text.copy(message + channel->head.size(), text.size());
  message[size] = '\0';
  channel->in_flight += text.size();
  auto* call = new Call{channel, JSC_VALUE(g_object_ref(done)), text.size()};
  webkit_web_page_send_message_to_view(channel->page,
                                       webkit_user_message_new(call_message, g_variant_new_take_string(message)),
                                       nullptr, replied, call);
}

// The id of the page's request, where the page API writes it first: {"id":"<1 to 128 of A-Z a-z 0-9 - _>"
std::string_view leading_id(std::string_view text) {
  constexpr std::string_view start = "{\"id\":\"";
  if (!text.starts_with(start)) return {};
  std::size_t end = start.size();
  while (end < text.size() && end - start.size() < 129 &&
         (g_ascii_isalnum(text[end]) || text[end] == '-' || text[end] == '_'))
    ++end;
  if (end == start.size() || end - start.size() > 128 || end >= text.size() || text[end] != '"') return {};
  return text.substr(start.size(), end - start.size());
}

bool read_head(Channel& channel) {
  if (!channel.head.empty()) return true;
  if (channel.bridge == nullptr) return false;
  JSCValue* head = jsc_context_get_value(channel.bridge, fw::gtk::channel::head_global);
  if (jsc_value_is_string(head)) {
    char* text = jsc_value_to_string(head);
    channel.head = text;
    g_free(text);
  }
  g_object_unref(head);
  if (channel.head.empty()) return false;
  g_object_unref(channel.bridge);
  channel.bridge = nullptr;
  return true;
}

void post(JSCValue* request, JSCValue* done, gpointer data) {
  const auto& channel = *static_cast<std::shared_ptr<Channel>*>(data);
  if (!jsc_value_is_string(request) || !jsc_value_is_function(done) || !read_head(*channel)) return;
  GBytes* bytes = jsc_value_to_string_as_bytes(request);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string_view view(text, size);
  if (size > limit) {
    if (std::string_view id = leading_id(view); !id.empty()) {
      const std::string refusal = "{\"id\":\"" + std::string(id) +
                                  "\",\"ok\":false,\"payload\":\"invalid page call: request too large: " +
                                  std::to_string(size) + " bytes (limit " + std::to_string(limit) + ")\"}";
      answer(done, refusal.c_str());
    }
  } else if (channel->waiting.empty() && (channel->in_flight == 0 || channel->in_flight + size <= limit)) {
    send(channel, view, done);
  } else {
    channel->waiting.push_back(Waiting{std::string(view), JSC_VALUE(g_object_ref(done))});
  }
  g_bytes_unref(bytes);
}

void window_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto channel = std::make_shared<Channel>();
  channel->page = WEBKIT_WEB_PAGE(g_object_ref(page));
  channel->bridge = webkit_frame_get_js_context_for_script_world(frame, bridge_script_world);
  JSCValue* open = jsc_value_new_boolean(channel->bridge, TRUE);
  jsc_context_set_value(channel->bridge, fw::gtk::channel::open_global, open);
  g_object_unref(open);
  JSCValue* function = jsc_value_new_function(
      context, channel_name, G_CALLBACK(post), new std::shared_ptr<Channel>(std::move(channel)),
      [](gpointer data) { delete static_cast<std::shared_ptr<Channel>*>(data); }, G_TYPE_NONE, 2, JSC_TYPE_VALUE,
      JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, channel_name, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
  g_object_unref(global);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

// The user data: the size limit of one request in bytes.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* data) {
  auto* settings = const_cast<GVariant*>(data);
  if (settings == nullptr || !g_variant_is_of_type(settings, G_VARIANT_TYPE_UINT64)) return;
  limit = static_cast<std::size_t>(g_variant_get_uint64(settings));
  bridge_script_world = webkit_script_world_new_with_name(fw::gtk::channel::bridge_world);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(window_cleared), nullptr);
}
