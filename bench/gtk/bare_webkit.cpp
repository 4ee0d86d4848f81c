// The bare WebKitGTK program that the benchmark compares brenvo-desktop with: one window, one web
// view on the URL given as the argument, and a message handler "bare" that serves the benchmark's
// command itself: each message {id, path} is answered with whether the path exists (stat), as the
// JSON text "true" or "false", the work that brenvo's `plugin:fs|exists` does once its gate and
// file scope have admitted the call.
//
//   bench-bare-webkit URL [MODE [WIDTHxHEIGHT]]
//
// MODE "eval" (or empty): a page-world handler answers by calling window.__bareReply(id, answer) in
// the page. "isolated": the handler and the reply function live in an isolated world, and the page
// hands its messages over with DOM events (the shape of the framework's bridge, without it).
// "reply" and "isolated-reply" do the same with a handler that answers each message through its own
// message reply (the postMessage that returns a Promise) instead of a script call.
//
// WebKit keeps its default settings but one: the page cache is off, as in the framework's windows.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

void replied(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error != nullptr) g_error_free(error);
}

const char* world = nullptr;

constexpr const char* isolated_script = R"(
  window.addEventListener("__bare_request", (e) => window.webkit.messageHandlers.bare.postMessage(JSON.parse(e.detail)));
  globalThis.__bareReply = (id, answer) => window.dispatchEvent(
      new CustomEvent("__bare_reply", {detail: JSON.stringify({id, answer})}));
)";

constexpr const char* isolated_reply_script = R"(
  window.addEventListener("__bare_request", (e) => {
    const message = JSON.parse(e.detail);
    window.webkit.messageHandlers.bare.postMessage(message).then((answer) =>
        window.dispatchEvent(new CustomEvent("__bare_reply", {detail: JSON.stringify({id: message.id, answer})})));
  });
)";

// The text of the message's property `name`; g_free it.
char* property_text(JSCValue* message, const char* name) {
  JSCValue* value = jsc_value_object_get_property(message, name);
  char* text = jsc_value_to_string(value);
  g_object_unref(value);
  return text;
}

const char* answer(JSCValue* message) {
  char* path = property_text(message, "path");
  struct stat info {};
  const bool found = ::stat(path, &info) == 0;
  g_free(path);
  return found ? "true" : "false";
}

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer) {
  if (!jsc_value_is_object(value)) return FALSE;
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(value), answer(value));
  webkit_script_message_reply_return_value(reply, text);
  g_object_unref(text);
  return TRUE;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  char* id = property_text(value, "id");
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "id", g_variant_new_string(id));
  g_variant_builder_add(&args, "{sv}", "answer", g_variant_new_string(answer(value)));
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), "return __bareReply(id, answer);", -1,
                                                 g_variant_builder_end(&args), world, nullptr, nullptr,
                                                 replied, nullptr);
  g_free(id);
}

void add_isolated_script(WebKitUserContentManager* content, const char* source) {
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "bare-isolated",
      nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const char* mode = argc > 2 ? argv[2] : "";
  int width = 1280, height = 800;
  if (argc < 2 || (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)) {
    g_printerr("usage: %s URL [eval|isolated|reply|isolated-reply [WIDTHxHEIGHT]]\n", argv[0]);
    return 2;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), FALSE);
  if (g_strcmp0(mode, "reply") == 0 || g_strcmp0(mode, "isolated-reply") == 0) {
    const bool isolated = g_strcmp0(mode, "isolated-reply") == 0;
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           isolated ? "bare-isolated" : nullptr);
    if (isolated) add_isolated_script(content, isolated_reply_script);
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message_with_reply), nullptr);
  } else if (g_strcmp0(mode, "isolated") == 0) {
    world = "bare-isolated";
    webkit_user_content_manager_register_script_message_handler_in_world(content, "bare", world);
    add_isolated_script(content, isolated_script);
  } else {
    webkit_user_content_manager_register_script_message_handler(content, "bare");
  }
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}
