/*
 * Builds and drives one native window: a GtkWindow with a WebKit web view, the view's own user
 * content manager, and the bridge that carries page calls to the framework. create registers the
 * reply handler in the bridge world, injects the backend's page scripts and a bridge script that
 * carries the call key, the current page generation and the request limit, then builds the window
 * from the config, connects every signal with the Window as data and starts the load. Each load
 * after the first raises pending_page_ and re-injects the bridge; a commit makes that generation
 * current, lets go of held replies and records the committed URL. Messages from the bridge or from
 * user messages reach the framework with that URL, that generation and a reply token the backend
 * holds. The window ends either through GTK's destroy signal, which reports to the framework and
 * may delete the Window, or through the destructor, which first disconnects every handler so
 * nothing is reported.
 */
#include "gtk.window.hpp"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "gtk.backend.hpp"
#include "gtk.channel_names.hpp"
#include "gtk.download.hpp"
#include "gtk.icon.hpp"
#include "fw/glib_owner.hpp"
#include "fw/json.hpp"

namespace fw::gtk {

namespace scripts {
extern const std::string_view bridge;  // bridge.js, embedded at build time
}

namespace {

using channel::bridge_world;
// Used both to register the handler and as the detail of the signal connected in create; the two
// must match or no post arrives.
constexpr const char* handler_name = "__brenvo_ipc";

// Replaces only the first occurrence; when the token is absent, the text is left as it is without
// any error.
void replace_token(std::string& text, std::string_view token, std::string_view value) {
  if (auto at = text.find(token); at != std::string::npos) text.replace(at, token.size(), value);
}

std::string bridge_source(std::string_view key, std::uint64_t page, std::size_t limit) {
  std::string source(scripts::bridge);
  replace_token(source, "/*@KEY@*/\"\"", write_json(Json(std::string(key))));
  replace_token(source, "/*@PAGE@*/0", std::to_string(page));
  replace_token(source, "/*@LIMIT@*/16777216", std::to_string(limit));
  return source;
}

// Clamps to 1..32767 logical pixels: NaN, infinities and anything below 1 give 1. lround rounds
// halves away from zero, so 799.5 gives 800.
int to_pixels(double logical) {
  if (!std::isfinite(logical) || logical < 1) return 1;
  return logical > 32767 ? 32767 : static_cast<int>(std::lround(logical));
}

// Modal on purpose: it reports why start-up cannot go on, and the process ends once it is closed.
void show_error_dialog(const char* text) {
  // Has no parent window; the "%s" format keeps any percent sign in the text from being read as a
  // format directive.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), "Error");
  // Blocks in a nested main loop until the user presses OK or closes the dialog.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

Window::Window(Backend& backend, std::string label) : backend_(backend), label_(std::move(label)) {}

Result<std::unique_ptr<Window>> Window::create(Backend& backend, const WindowConfig& config) {
  // The unique_ptr owns the Window from here on, so each early return below deletes it, and its
  // destructor frees content_.
  std::unique_ptr<Window> self(new Window(backend, config.label));
  self->content_ = webkit_user_content_manager_new();
  // Uses the backend's shared web context, but this window's own content manager, so the scripts
  // and handler set up below belong to this view alone.
  auto* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", backend.web_context(), "user-content-manager",
                            self->content_, nullptr);
  if (view == nullptr || !WEBKIT_IS_WEB_VIEW(view)) {
    show_error_dialog("Could not create a WebKitGTK web view. Check that WebKitGTK 4.1 is installed.");
    return fail(ErrorKind::Other, "failed to create the web view of window `" + config.label + "`");
  }
  self->view_ = WEBKIT_WEB_VIEW(view);
  // A document restored from the back-forward cache would keep the generation it was made with,
  // and every call of it would be dropped: history navigations make fresh documents instead.
  webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(self->view_), FALSE);
#ifdef FW_GTK_DEVTOOLS
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(self->view_), TRUE);
#endif
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(self->content_, handler_name,
                                                                             bridge_world)) {
    // The view has not been put in any container yet, so its reference is still floating: sinking
    // it and then dropping that reference frees it.
    g_object_ref_sink(self->view_);
    g_object_unref(self->view_);
    self->view_ = nullptr;
    return fail(ErrorKind::Other, "failed to register the message handler of window `" + config.label + "`");
  }
  Window* w = self.get();
  const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
  // The raw Window pointer is the user data; the destructor and on_destroyed disconnect every
  // handler by that data before the Window can go.
  g_signal_connect(w->content_, signal.c_str(), G_CALLBACK(message_cb), w);
  // Runs before the first load, so the page scripts and the generation-1 bridge are in place for
  // the first document's start.
  w->install_scripts();

  w->window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* win = w->window_;
  w->make_menus();
  gtk_window_set_title(win, config.title.c_str());

  // These clamped sizes also serve for centring and for seeding last_ below.
  const int width = to_pixels(config.width);
  const int height = to_pixels(config.height);
  gtk_window_set_default_size(win, width, height);
  GdkGeometry hints{};
  int hint_mask = 0;
  // GDK reads both fields once the flag is set, so a missing dimension gets 1, which restricts
  // nothing: min_width 400 alone gives 400×1.
  if (config.min_width || config.min_height) {
    hints.min_width = config.min_width ? to_pixels(*config.min_width) : 1;
    hints.min_height = config.min_height ? to_pixels(*config.min_height) : 1;
    hint_mask |= GDK_HINT_MIN_SIZE;
  }
  // A missing maximum gets G_MAXSHORT, the same 32767 ceiling to_pixels uses.
  if (config.max_width || config.max_height) {
    hints.max_width = config.max_width ? to_pixels(*config.max_width) : G_MAXSHORT;
    hints.max_height = config.max_height ? to_pixels(*config.max_height) : G_MAXSHORT;
    hint_mask |= GDK_HINT_MAX_SIZE;
  }
  if (hint_mask != 0) gtk_window_set_geometry_hints(win, nullptr, &hints, GdkWindowHints(hint_mask));
  gtk_window_set_resizable(win, config.resizable);
  // Only stored, not applied to the GTK window here; facts() reports them, with maximizable true
  // only while the window is also resizable.
  w->maximizable_ = config.maximizable;
  w->minimizable_ = config.minimizable;
  gtk_window_set_deletable(win, config.closable);
  gtk_window_set_decorated(win, config.decorations);
  gtk_window_set_keep_above(win, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(win, config.skip_taskbar);
  gtk_window_set_focus_on_map(win, config.focus);
  // An explicit place needs both x and y; one alone is ignored, and centring then applies if it
  // was asked for.
  if (config.x && config.y) {
    gtk_window_move(win, static_cast<int>(std::lround(*config.x)), static_cast<int>(std::lround(*config.y)));
  } else if (config.center) {
    // Centres on the primary monitor's work area, else on the first monitor, else leaves it to
    // GTK. For example, a 0,0 1920×1040 area and an 800×600 window give 560,220.
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      gtk_window_move(win, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    } else {
      gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    }
  }
  if (config.icon) {
    // A null result leaves the default icon; the owner drops its reference once the window has
    // been given the pixbuf.
    if (const glib::Object<GdkPixbuf> icon{pixbuf_from_icon(*config.icon)}) gtk_window_set_icon(win, icon.get());
  }
  if (config.maximized) gtk_window_maximize(win);
  if (config.fullscreen) gtk_window_fullscreen(win);

  // All these handlers carry w as data, so one disconnect by data per object removes them
  // together.
  g_signal_connect(win, "window-state-event", G_CALLBACK(state_cb), w);
  g_signal_connect(win, "configure-event", G_CALLBACK(configure_cb), w);
  g_signal_connect(win, "delete-event", G_CALLBACK(delete_cb), w);
  g_signal_connect(win, "destroy", G_CALLBACK(destroy_cb), w);
  g_signal_connect(w->view_, "load-changed", G_CALLBACK(load_changed_cb), w);
  g_signal_connect(w->view_, "load-failed", G_CALLBACK(load_failed_cb), w);
  g_signal_connect(w->view_, "decide-policy", G_CALLBACK(policy_cb), w);
  g_signal_connect(w->view_, "create", G_CALLBACK(create_cb), w);
  g_signal_connect(w->view_, "user-message-received", G_CALLBACK(user_message_cb), w);
  g_signal_connect(w->view_, "permission-request", G_CALLBACK(permission_cb), w);
  w->watch_changes();

  // Seeds last_ from the config, so geometry() has sensible values before the window is realized;
  // current() keeps last_'s place and size until then.
  w->last_.width = static_cast<std::uint32_t>(width);
  w->last_.height = static_cast<std::uint32_t>(height);
  w->last_.decorated = config.decorations;
  w->last_.visible = config.visible;
  int x = 0, y = 0;
  gtk_window_get_position(win, &x, &y);  // the requested place, while it is not shown
  w->last_.x = x;
  w->last_.y = y;
  // Unregistered again by the destructor or on_destroyed, whichever runs first while window_ is
  // set.
  backend.register_window(config.label, win, w);

  // The first LOAD_STARTED this causes does not raise the generation, since the bridge already
  // carries pending_page_ 1.
  webkit_web_view_load_uri(w->view_, config.page_url.c_str());
  gtk_widget_show(GTK_WIDGET(w->view_));
  if (config.visible) {
    // Shown from the loop, after the plugins have seen the window: a remembered geometry is the
    // one it is first mapped with, instead of a jump away from the configured one.
    w->show_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* window = static_cast<Window*>(data);
          // Cleared first, since returning G_SOURCE_REMOVE ends the source and the id must not be
          // removed again later.
          window->show_source_ = 0;
          if (window->window_ != nullptr) gtk_widget_show(GTK_WIDGET(window->window_));
          return G_SOURCE_REMOVE;
        },
        w);
  }
  return self;
}

Window::~Window() {
  // Dropped first, so menu choices stop reaching the framework before any part of the window is
  // torn down.
  activate_.reset();
  // Cancels a pending first show, so the idle callback never runs on a deleted Window.
  if (show_source_ != 0) g_source_remove(show_source_);
  stop_watching();
  // Replies held for this window are let go unanswered before the view and content manager go.
  backend_.let_go_posts(*this);
  if (window_ != nullptr) {
    // The framework lets go of a window that is still open (at exit): nobody is to hear of it.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_ != nullptr) {
      g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(view_), this);
      g_signal_handlers_disconnect_by_data(view_, this);
    }
    backend_.unregister_window(label_, window_);
    drop_popup();
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  // Reached even after on_destroyed has nulled window_, since the content manager is owned by the
  // Window and not by the widget.
  if (content_ != nullptr) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
  if (bridge_ != nullptr) webkit_user_script_unref(bridge_);
}

void Window::install_scripts() {
  // Page scripts go to top-level documents only, at document start, in the page world; the content
  // manager keeps its own reference, so ours is dropped at once.
  for (const std::string& source : backend_.page_scripts()) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }
  replace_bridge_script();
}

// The old bridge is removed first, so only one bridge runs per document; like any user script, the
// new one takes effect in the next document loaded, not in the running one.
void Window::replace_bridge_script() {
  if (bridge_ != nullptr) {
    webkit_user_content_manager_remove_script(content_, bridge_);
    webkit_user_script_unref(bridge_);
  }
  // Bakes pending_page_ into the script text, so the document that loads next carries that
  // generation in every call it makes.
  const std::string source = bridge_source(backend_.call_key(), pending_page_, backend_.max_request_bytes());
  bridge_ = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, bridge_);
}

void Window::on_load_changed(WebKitLoadEvent event) {
  // For example, with page 1 committed, a navigation start raises pending_page_ to 2 and rebuilds
  // the bridge; document 1 keeps calling with 1 until the commit below makes 2 current.
  if (event == WEBKIT_LOAD_STARTED) {
    // The next document gets a generation of its own; the running one keeps calling with the old.
    if (first_load_) {
      first_load_ = false;
    } else {
      ++pending_page_;
      replace_bridge_script();
    }
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    backend_.let_go_posts(*this);  // their document is gone
    committed_page_ = pending_page_;
    const char* uri = webkit_web_view_get_uri(view_);
    // WebKit's error page is committed under the address that failed: it has no origin of its own,
    // even where that address is the framework's local origin.
    committed_url_ = uri != nullptr && !(failed_uri_ && *failed_uri_ == uri) ? uri : "";
    // Reset at each commit, so a later successful commit of that same address is recorded as its
    // own URL.
    failed_uri_.reset();
    if (RuntimeEvents* events = backend_.events()) events->on_page_changed(label_, committed_page_);
  }
}

void Window::on_load_failed(const char* uri) { failed_uri_ = uri != nullptr ? uri : ""; }

// Nothing committed, an error page, or no framework listening all count as not local.
bool Window::committed_page_is_local() const {
  RuntimeEvents* events = backend_.events();
  return events != nullptr && !committed_url_.empty() && events->is_local_page(committed_url_);
}

void Window::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  RuntimeEvents* events = backend_.events();
  if (events == nullptr || value == nullptr || view_ == nullptr) return;  // unanswered: resolves to undefined
  // The bridge posts one text; anything else reaches the framework as a text it cannot read.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // The backend keeps the reply and its JavaScript context; the token is what the framework
  // answers with later.
  const ReplyToken token = backend_.hold_post(*this, reply, jsc_value_get_context(value));
  // The string_view points into text, which is freed right after this call, so on_page_message
  // must copy whatever it keeps.
  events->on_page_message(PageMessage{text != nullptr ? std::string_view(text) : std::string_view(), label_,
                                      committed_url_, committed_page_, token});
  g_free(text);
}

void Window::on_call(WebKitUserMessage* message) {
  RuntimeEvents* events = backend_.events();
  if (events == nullptr || view_ == nullptr) return;  // unanswered: the page hears nothing
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Anything but one text reaches the framework as a text it cannot read.
  gsize size = 0;
  // The string belongs to the message's parameters, and size comes from them, so the view stays
  // valid only while the message does.
  const char* text = parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(parameters, &size)
                         : nullptr;
  // The backend holds the message itself, and the answer goes back through it.
  const ReplyToken token = backend_.hold_call(*this, message);
  events->on_page_message(PageMessage{text != nullptr ? std::string_view(text, size) : std::string_view(), label_,
                                      committed_url_, committed_page_, token});
}

void Window::push(std::uint64_t page, const std::string& text) {
  // Only the current generation is served: push(2, …) while page 3 is committed does nothing.
  if (view_ == nullptr || page != committed_page_) return;
  // The bridge checks the generation again: the document may be replaced before the script runs.
  const std::string script = "__brenvo_push(" + std::to_string(page) + "," + write_json(Json(text)) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), bridge_world,
                                      nullptr, nullptr, nullptr, nullptr);
}

Result<void> Window::focus() {
  if (window_ == nullptr) return fail(ErrorKind::Runtime, "the window `" + label_ + "` is gone");
  // A hidden or minimised window is neither shown nor restored; the call simply succeeds.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0) return {};
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (native != nullptr && GDK_IS_X11_WINDOW(native)) {
    // A fresh server time, so that the window manager takes it as a user's request.
    gtk_window_present_with_time(window_, gdk_x11_get_server_time(native));
  } else {
    gtk_window_present(window_);
  }
  return {};
}

WindowGeometry Window::current() const {
  WindowGeometry g = last_;
  // A destroyed window answers with last_ as on_destroyed left it.
  if (window_ == nullptr) return g;
  const bool maximized = (state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  const bool fullscreen = (state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  const bool minimized = (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // A maximised, full-screen or minimised window keeps the geometry it will return to.
  if (!maximized && !fullscreen && !minimized && gtk_widget_get_realized(GTK_WIDGET(window_))) {
    int x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(window_, &x, &y);
    // The size is the web view's, without the menu bar; set_geometry and set_inner_size add the
    // bar back on resize.
    web_view_size(&w, &h);
    g.x = x;
    g.y = y;
    g.width = static_cast<std::uint32_t>(w);
    g.height = static_cast<std::uint32_t>(h);
  }
  g.maximized = maximized;
  g.fullscreen = fullscreen;
  g.minimized = minimized;
  g.visible = gtk_widget_get_visible(GTK_WIDGET(window_)) || show_source_ != 0;  // a first show pending counts
  g.decorated = gtk_window_get_decorated(window_);
  return g;
}

// Called on state, configure and delete events and on destroy, so last_ holds the latest geometry
// the window had.
void Window::refresh_geometry() { last_ = current(); }

WindowGeometry Window::geometry() const { return current(); }

void Window::set_geometry(const WindowGeometry& g) {
  if (window_ == nullptr) return;
  if (show_source_ != 0) {
    g_source_remove(show_source_);  // g.visible decides
    show_source_ = 0;
  }
  gtk_window_set_decorated(window_, g.decorated);
  // States the geometry lacks are left before the move and resize, and the states it has are
  // entered after them.
  if ((state_ & GDK_WINDOW_STATE_FULLSCREEN) != 0 && !g.fullscreen) gtk_window_unfullscreen(window_);
  if ((state_ & GDK_WINDOW_STATE_MAXIMIZED) != 0 && !g.maximized) gtk_window_unmaximize(window_);
  gtk_window_move(window_, g.x, g.y);
  // A zero width or height keeps the current size; otherwise each is clamped, and the menu bar is
  // added so the web view gets the size asked for: 800×600 with a 24-pixel bar resizes to 800×624.
  if (g.width > 0 && g.height > 0) {
    gtk_window_resize(window_, static_cast<int>(std::min<std::uint32_t>(g.width, 32767)),
                      static_cast<int>(std::min<std::uint32_t>(g.height, 32767)) + menu_bar_height());
  }
  if (g.maximized) gtk_window_maximize(window_);
  if (g.fullscreen) gtk_window_fullscreen(window_);
  if (g.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
  } else {
    gtk_widget_hide(GTK_WIDGET(window_));
  }
  if (g.minimized) gtk_window_iconify(window_);
}

void Window::close() {
  if (window_ == nullptr) return;
  // Later, from the loop: the framework hears of the destruction outside its own call.
  g_idle_add(
      [](gpointer widget) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(widget));
        g_object_unref(widget);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window_));
}

namespace {

// Logical to physical pixels: 10,20 800×600 at scale 2 gives 20,40 1600×1200.
PixelRect scaled(int x, int y, int width, int height, int scale) {
  return PixelRect{x * scale, y * scale, width * scale, height * scale};
}

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::Unknown;
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // The suffix test is case-sensitive, so only a name ending in exactly "-dark" counts; Unknown is
  // returned only when there are no settings.
  const bool dark = prefer_dark || (name != nullptr && std::string_view(name).ends_with("-dark"));
  g_free(name);
  return dark ? Theme::Dark : Theme::Light;
}

}  // namespace

WindowFacts Window::facts() const {
  WindowFacts f;
  const WindowGeometry g = current();
  if (window_ == nullptr) return f;
  GtkWidget* widget = GTK_WIDGET(window_);
  const int scale = gtk_widget_get_scale_factor(widget);
  f.scale = scale;
  f.title = gtk_window_get_title(window_) != nullptr ? gtk_window_get_title(window_) : "";
  // Without a realized native window, both rectangles are the cached geometry, scaled.
  f.outer = f.inner = scaled(g.x, g.y, static_cast<int>(g.width), static_cast<int>(g.height), scale);
  if (GdkWindow* native = gtk_widget_get_window(widget); native != nullptr && gtk_widget_get_realized(widget)) {
    GdkRectangle frame;
    // The frame extents include the window manager's decorations, so outer can be larger than
    // inner.
    gdk_window_get_frame_extents(native, &frame);
    f.outer = scaled(frame.x, frame.y, frame.width, frame.height, scale);
    int x = 0, y = 0, left = 0, top = 0;
    gdk_window_get_origin(native, &x, &y);
    gtk_widget_translate_coordinates(GTK_WIDGET(view_), widget, 0, 0, &left, &top);  // below a menu bar
    GtkAllocation area;
    gtk_widget_get_allocation(GTK_WIDGET(view_), &area);
    f.inner = scaled(x + left, y + top, area.width, area.height, scale);
  }
  f.focused = gtk_window_is_active(window_);
  f.maximized = g.maximized;
  f.minimized = g.minimized;
  f.fullscreen = g.fullscreen;
  f.visible = g.visible;
  f.decorated = g.decorated;
  f.resizable = gtk_window_get_resizable(window_);
  f.maximizable = maximizable_ && f.resizable;
  f.minimizable = minimizable_;
  f.closable = gtk_window_get_deletable(window_);
  f.always_on_top = (state_ & GDK_WINDOW_STATE_ABOVE) != 0;
  f.enabled = gtk_widget_get_sensitive(widget);
  f.theme = desktop_theme();
  return f;
}

void Window::set_title(const std::string& title) {
  if (window_ != nullptr) gtk_window_set_title(window_, title.c_str());
}

void Window::set_outer_position(std::int32_t x, std::int32_t y) {
  if (window_ == nullptr) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // Physical to logical by integer division: x 1001 at scale 2 moves to 500.
  gtk_window_move(window_, x / scale, y / scale);
}

void Window::set_inner_size(std::int32_t width, std::int32_t height) {
  if (window_ == nullptr) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  // Each side is at least 1 logical pixel, and the menu bar height is added so that the web view
  // gets the inner size.
  gtk_window_resize(window_, std::max(1, width / scale), std::max(1, height / scale) + menu_bar_height());
}

void Window::set_maximized(bool maximized) {
  if (window_ == nullptr) return;
  if (maximized) gtk_window_maximize(window_);
  else gtk_window_unmaximize(window_);
}

void Window::set_minimized(bool minimized) {
  if (window_ == nullptr) return;
  if (minimized) {
    gtk_window_iconify(window_);
  } else {
    gtk_window_deiconify(window_);
    // Deiconifying alone may leave the window behind others; presenting it also raises it.
    gtk_window_present(window_);
  }
}

void Window::set_fullscreen(bool fullscreen) {
  if (window_ == nullptr) return;
  if (fullscreen) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
}

Result<void> Window::toggle_devtools() {
#ifdef FW_GTK_DEVTOOLS
  if (view_ == nullptr) return fail(ErrorKind::Runtime, "the window `" + label_ + "` is gone");
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (inspector_open_) {
    webkit_web_inspector_close(inspector);
    inspector_open_ = false;
  } else {
    // Clears any earlier closed handler first, so repeated opens never stack handlers.
    g_signal_handlers_disconnect_by_data(inspector, this);
    // The user can close the inspector itself, and this handler keeps inspector_open_ in step when
    // they do.
    g_signal_connect(inspector, "closed", G_CALLBACK(inspector_closed_cb), this);
    webkit_web_inspector_show(inspector);
    inspector_open_ = true;
  }
  return {};
#else
  return fail(ErrorKind::Other, "this build has no web inspector: configure it with -DBRENVO_DEVTOOLS=ON");
#endif
}

gboolean Window::inspector_closed_cb(WebKitWebInspector*, gpointer self) {
  static_cast<Window*>(self)->inspector_open_ = false;
  return FALSE;
}

void Window::on_destroyed() {
  if (show_source_ != 0) {
    g_source_remove(show_source_);
    show_source_ = 0;
  }
  // Takes the last geometry while the window can still be measured; afterwards current() only
  // returns last_.
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) refresh_geometry();
  stop_watching();
  g_signal_handlers_disconnect_by_data(window_, this);
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(view_), this);
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  // The content manager outlives the widget, so its handler must go too, or later posts would
  // reach a windowless Window.
  g_signal_handlers_disconnect_by_data(content_, this);
  backend_.let_go_posts(*this);
  backend_.unregister_window(label_, window_);
  activate_.reset();
  drop_popup();
  window_ = nullptr;
  view_ = nullptr;
  // Copied to locals because the framework may delete this Window in the call below; no member may
  // be touched after it.
  const std::string label = label_;
  const WindowGeometry last = last_;
  if (RuntimeEvents* events = backend_.events()) events->on_window_destroyed(label, last);  // may delete this
}

void Window::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  static_cast<Window*>(self)->on_load_changed(event);
}

gboolean Window::load_failed_cb(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer self) {
  static_cast<Window*>(self)->on_load_failed(uri);
  return FALSE;  // WebKit shows its error page
}

gboolean Window::policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                           gpointer self) {
  // Navigation and new-window decisions get WebKit's default handling; only responses may become
  // downloads.
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const bool local = static_cast<Window*>(self)->committed_page_is_local();
  // TRUE means decide_download has taken the decision; FALSE leaves it to WebKit.
  return decide_download(view, WEBKIT_RESPONSE_POLICY_DECISION(decision), local) ? TRUE : FALSE;
}

gboolean Window::message_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self) {
  static_cast<Window*>(self)->on_message(value, reply);
  // The message is always claimed, even when on_message returned without holding the reply.
  return TRUE;
}

gboolean Window::user_message_cb(WebKitWebView*, WebKitUserMessage* message, gpointer self) {
  // Messages of other names are left to other handlers; only channel::call_message reaches
  // on_call.
  if (g_strcmp0(webkit_user_message_get_name(message), channel::call_message) != 0) return FALSE;
  static_cast<Window*>(self)->on_call(message);
  return TRUE;
}

GtkWidget* Window::create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages open no windows
}

gboolean Window::permission_cb(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Every permission request is denied, and returning TRUE stops WebKit's default handling.
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean Window::state_cb(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<Window*>(self);
  // Kept from every state event, since current(), focus() and set_geometry read the state from
  // here.
  w->state_ = event->new_window_state;
  w->refresh_geometry();
  return FALSE;
}

gboolean Window::configure_cb(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<Window*>(self)->refresh_geometry();
  return FALSE;
}

gboolean Window::delete_cb(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<Window*>(self)->refresh_geometry();
  return FALSE;
}

void Window::destroy_cb(GtkWidget*, gpointer self) { static_cast<Window*>(self)->on_destroyed(); }

}  // namespace fw::gtk
