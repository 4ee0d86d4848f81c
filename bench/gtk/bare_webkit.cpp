// The bare WebKitGTK program that the benchmark compares brenvo-desktop with: one window, one web
// view on the URL given as the argument, and a page-world message handler "bare" that answers every
// message {id, payload} by calling window.__bareReply(id, payload) in the page. With a second
// argument "isolated" the handler and the reply function live in an isolated world instead, and the
// page hands its messages over with DOM events (the shape of the framework's bridge, without it).
// "reply" and "isolated-reply" do the same with a handler that answers each message through its
// own message reply (WebKitGTK 2.40's postMessage that returns a Promise) instead of a script call.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void replied(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error != nullptr) g_error_free(error);
}

const char* world = nullptr;

constexpr const char* isolated_script = R"(
  window.addEventListener("__bare_request", (e) => window.webkit.messageHandlers.bare.postMessage(
      {id: JSON.parse(e.detail).id, payload: e.detail}));
  globalThis.__bareReply = (id, payload) => window.dispatchEvent(
      new CustomEvent("__bare_reply", {detail: JSON.stringify({id, payload})}));
)";

constexpr const char* isolated_reply_script = R"(
  window.addEventListener("__bare_request", (e) => {
    const id = JSON.parse(e.detail).id;
    window.webkit.messageHandlers.bare.postMessage({id, payload: e.detail}).then((payload) =>
        window.dispatchEvent(new CustomEvent("__bare_reply", {detail: JSON.stringify({id, payload})})));
  });
)";

gboolean on_message_with_reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "\"1.0.3\"");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  JSCValue* id = jsc_value_object_get_property(value, "id");
  char* id_text = jsc_value_to_string(id);
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "id", g_variant_new_string(id_text));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string("\"1.0.3\""));
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), "return __bareReply(id, payload);", -1,
                                                 g_variant_builder_end(&args), world, nullptr, nullptr,
                                                 replied, nullptr);
  g_free(id_text);
  g_object_unref(id);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: %s URL\n", argv[0]);
    return 2;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  const char* mode = argc > 2 ? argv[2] : "";
  if (g_strcmp0(mode, "reply") == 0 || g_strcmp0(mode, "isolated-reply") == 0) {
    const bool isolated = g_strcmp0(mode, "isolated-reply") == 0;
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           isolated ? "bare-isolated" : nullptr);
    if (isolated) {
      WebKitUserScript* script = webkit_user_script_new_for_world(
          isolated_reply_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
          "bare-isolated", nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message_with_reply), nullptr);
  } else if (g_strcmp0(mode, "isolated") == 0) {
    world = "bare-isolated";
    webkit_user_content_manager_register_script_message_handler_in_world(content, "bare", world);
    WebKitUserScript* script =
        webkit_user_script_new_for_world(isolated_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  } else {
    webkit_user_content_manager_register_script_message_handler(content, "bare");
  }
  g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}
