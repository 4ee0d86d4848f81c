/*
 * Backend is the process's one GTK runtime. It records the thread that constructs it as the UI
 * thread, opens the display once and makes the dialog service. web_context installs the local
 * scheme, the download policy and the page channel on its first call, so set_assets and
 * set_page_scripts must come before the first window. run drives the main loop until request_exit
 * stores a code, and other threads reach that loop only through post. From a page's request until
 * the framework answers it, posts_ keeps the request's WebKit reply or user message under a token;
 * reply or let_go_posts erase that entry and release it.
 */
#include "gtk.backend.hpp"

#include <glib-unix.h>

#include <csignal>

#include "fw/glib_owner.hpp"
#include "fw/gtk.hpp"
#include "gtk.dialogs.hpp"
#include "gtk.channel_names.hpp"
#include "gtk.download.hpp"
#include "gtk.page_channel.hpp"
#include "gtk.scheme.hpp"
#include "gtk.tray.hpp"
#include "gtk.window.hpp"

namespace fw::gtk {

// If gtk_init_check fails, the failure is kept rather than fatal: usable, create_window and
// create_tray report it as a Runtime error. The constructing thread becomes ui_thread_, so the
// Backend must be made on the thread that later calls run.
Backend::Backend()
    : ui_thread_(std::this_thread::get_id()),
      gtk_ready_(gtk_init_check(nullptr, nullptr) != FALSE),
      dialogs_(std::make_unique<GtkDialogs>(*this)) {}

Backend::~Backend() {
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

void Backend::require_ui_thread(const char* what) const {
  // g_error aborts the process, so a call from another thread is treated as a programming error,
  // not returned as a Result.
  if (!on_ui_thread()) g_error("fw::gtk: %s called off the UI thread", what);
}

Result<void> Backend::usable() const {
  if (!gtk_ready_) return fail(ErrorKind::Runtime, "failed to open the display");
  return {};
}

void Backend::set_assets(const AssetTable* assets) {
  require_ui_thread("set_assets");
  assets_ = assets;
}

WebKitWebContext* Backend::web_context() {
  WebKitWebContext* context = webkit_web_context_get_default();
  // The default context is shared, and this flag keeps the scheme, policy and channel from being
  // installed twice. assets_ and max_request_bytes_ are read only here, so later changes to them
  // do not reach the context.
  if (!context_ready_) {
    context_ready_ = true;
    register_local_scheme(context, assets_);
    install_download_policy(context);
    install_page_channel(context, max_request_bytes_);
  }
  return context;
}

std::vector<WorkArea> Backend::work_areas() const {
  std::vector<WorkArea> areas;
  // With no display the list is empty, not an error.
  GdkDisplay* display = gtk_ready_ ? gdk_display_get_default() : nullptr;
  if (display == nullptr) return areas;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle r;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    areas.push_back(WorkArea{r.x, r.y, r.width, r.height});
  }
  return areas;
}

void Backend::set_page_scripts(PageScripts scripts) {
  require_ui_thread("set_page_scripts");
  scripts_.assign(scripts.scripts.begin(), scripts.scripts.end());
  call_key_ = std::move(scripts.call_key);
  max_request_bytes_ = scripts.max_request_bytes;
}

void Backend::set_application_id(std::string_view identifier) {
  require_ui_thread("set_application_id");
  // An empty identifier leaves the program name and class as GLib and GDK set them.
  if (identifier.empty()) return;
  // Windows take both when they are made: X11's WM_CLASS is (program name, program class), and
  // Wayland's app id is the program name. Both equal the identifier, so that a desktop entry named
  // after it, with StartupWMClass set to it, claims the windows.
  const std::string id(identifier);
  g_set_prgname(id.c_str());
  gdk_set_program_class(id.c_str());
}

Result<std::unique_ptr<NativeWindow>> Backend::create_window(const WindowConfig& config) {
  require_ui_thread("create_window");
  if (!gtk_ready_) return fail(ErrorKind::Runtime, "failed to open the display");
  auto window = Window::create(*this, config);
  if (!window) return std::unexpected(window.error());
  return std::unique_ptr<NativeWindow>(std::move(*window));
}

Result<std::unique_ptr<NativeTray>> Backend::create_tray(const TrayConfig& config) {
  require_ui_thread("create_tray");
  if (!gtk_ready_) return fail(ErrorKind::Runtime, "failed to open the display");
  auto tray = Tray::create(*this, config);
  if (!tray) return std::unexpected(tray.error());
  return std::unique_ptr<NativeTray>(std::move(*tray));
}

DialogService& Backend::dialogs() { return *dialogs_; }

namespace {

// Logging out (SIGTERM), Ctrl-C (SIGINT) and a closed terminal (SIGHUP) end the program the way
// the tray's Quit does: from the loop, with its exit hooks, with 0.
gboolean on_termination_signal(gpointer self) {
  // Outside run, events() is null and the signal is ignored. G_SOURCE_CONTINUE keeps the handler,
  // so a second Ctrl-C asks again; run removes these sources when it returns.
  if (RuntimeEvents* events = static_cast<Backend*>(self)->events()) events->on_exit_requested(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int Backend::run(RuntimeEvents& events) {
  require_ui_thread("run");
  events_ = &events;
  if (loop_ == nullptr) loop_ = g_main_loop_new(nullptr, FALSE);
  std::vector<guint> signal_sources;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) signal_sources.push_back(g_unix_signal_add(signal, on_termination_signal, this));
  // on_ready runs from an idle callback after the loop starts, so a handler that calls
  // request_exit there has a running loop to quit.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        auto* backend = static_cast<Backend*>(self);
        if (backend->events_ != nullptr) backend->events_->on_ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // If request_exit came before run, exit_code_ is already set, the loop never starts and run
  // returns that code at once.
  if (!exit_code_) g_main_loop_run(loop_);
  for (guint source : signal_sources) g_source_remove(source);
  events_ = nullptr;
  return exit_code_.value_or(0);
}

Result<void> Backend::request_exit(int code) {
  // From another thread the request is posted to the UI thread, which alone touches exit_code_ and
  // loop_; the caller is told success before the code is stored.
  if (!on_ui_thread()) {
    post([this, code] { (void)request_exit(code); });
    return {};
  }
  // The first code wins. A later request still quits the loop, but request_exit(3) followed by
  // request_exit(0) makes run return 3.
  if (!exit_code_) exit_code_ = code;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
  return {};
}

void Backend::post(std::function<void()> task) {
  // g_idle_add is safe from any thread and never runs the task inside the caller.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Backend::register_window(const std::string& label, GtkWindow* window, Window* owner) {
  windows_[label] = window;
  views_[label] = owner;
}

void Backend::unregister_window(const std::string& label, GtkWindow* window) {
  // The entry is erased only when it still holds this window, so a window that closes after
  // another has taken its label leaves the newer entry in place.
  if (auto it = windows_.find(label); it != windows_.end() && it->second == window) {
    windows_.erase(it);
    views_.erase(label);
  }
}

// --- the transport ---

namespace {

// Unanswered, a post resolves to undefined and a call's message ends in an error; the page hears
// nothing either way.
void let_go(const auto& post) {
  // A held call owns one reference to its message; a held post owns the reply and context
  // references taken in hold_post.
  if (post.message != nullptr) {
    g_object_unref(post.message);
    return;
  }
  webkit_script_message_reply_unref(post.reply);
  g_object_unref(post.context);
}

}  // namespace

ReplyToken Backend::hold_post(Window& window, WebKitScriptMessageReply* reply, JSCContext* context) {
  // Tokens start at 1 and only increase, so a late reply to a token that was let go finds nothing.
  const ReplyToken token{next_token_++};
  posts_.emplace(token.value, HeldPost{&window, webkit_script_message_reply_ref(reply),
                                       JSC_CONTEXT(g_object_ref(context)), nullptr});
  return token;
}

ReplyToken Backend::hold_call(Window& window, WebKitUserMessage* message) {
  const ReplyToken token{next_token_++};
  posts_.emplace(token.value, HeldPost{&window, nullptr, nullptr, WEBKIT_USER_MESSAGE(g_object_ref(message))});
  return token;
}

void Backend::let_go_posts(const Window& window) {
  // Every entry of this window is released and erased, so no answer for a replaced document can
  // reach the next one.
  std::erase_if(posts_, [&](const auto& entry) {
    if (entry.second.window != &window) return false;
    let_go(entry.second);
    return true;
  });
}

void Backend::reply(ReplyToken token, std::string text) {
  auto it = posts_.find(token.value);
  if (it == posts_.end()) return;  // answered before, or its page has gone
  // The entry is copied and erased before answering, and let_go then releases the references the
  // copy still holds.
  const HeldPost post = it->second;
  posts_.erase(it);
  // An empty text sends nothing and only lets the request go. A channel call is answered with a
  // reply to its message; a post gets a string made in its own context.
  if (!text.empty() && post.message != nullptr) {
    webkit_user_message_send_reply(post.message,
                                   webkit_user_message_new(channel::call_message, g_variant_new_string(text.c_str())));
  } else if (!text.empty()) {
    const glib::Object<JSCValue> value(jsc_value_new_string(post.context, text.c_str()));
    webkit_script_message_reply_return_value(post.reply, value.get());
  }
  let_go(post);
}

void Backend::push(std::string_view webview, std::uint64_t page, std::string text) {
  // A push to an unknown web view label is dropped.
  if (auto it = views_.find(webview); it != views_.end()) it->second->push(page, text);
}

GtkWindow* Backend::find_window(const std::optional<std::string>& label) const {
  if (!label) return nullptr;
  auto it = windows_.find(*label);
  return it == windows_.end() ? nullptr : it->second;
}

std::unique_ptr<fw::Backend> make_backend() { return std::make_unique<Backend>(); }

}  // namespace fw::gtk
