/*
 * Keeps every window, tray icon, dialog and the event loop in memory, so that tests can drive the
 * framework without a display. The Window and Dialogs handles forward each call to the Backend by
 * label, and each Tray writes into its own TrayState; the Backend owns every WindowState by label
 * and every TrayState in creation order. run() takes queued tasks first, then one scripted action
 * whenever the queue is empty, and ends with stalled_exit_code once both are used up. Each message
 * a page posts gets a reply token tied to its window and page generation, so an answer that comes
 * after the window closes or navigates is dropped.
 */
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "fw/headless.hpp"
#include "fw/wire.hpp"

namespace fw::headless {
namespace {

// Used only to centre new windows; set_work_areas and set_monitors leave these unchanged.
constexpr std::int32_t monitor_width = 1920;
constexpr std::int32_t monitor_height = 1080;

// Holds only the label and looks the state up on each call, so calls made after the window has
// closed change nothing, and geometry() then returns a default WindowGeometry.
class Window final : public NativeWindow {
 public:
  Window(Backend& backend, std::string label) : backend_(backend), label_(std::move(label)) {}

  Result<void> focus() override { return backend_.focus(label_); }
  [[nodiscard]] WindowGeometry geometry() const override {
    const auto* state = backend_.window(label_);
    return state ? state->geometry : WindowGeometry{};
  }
  void set_geometry(const WindowGeometry& geometry) override { backend_.set_geometry(label_, geometry); }
  // Closing is queued rather than done at once, so on_window_destroyed comes from the loop and not
  // from inside the caller; the task captures copies of the label and the backend pointer instead
  // of this.
  void close() override {
    std::string label = label_;
    Backend* backend = &backend_;
    backend_.post([backend, label] { backend->close_window(label); });
  }
  [[nodiscard]] WindowFacts facts() const override { return backend_.facts(label_); }
  void set_title(const std::string& title) override {
    backend_.change(label_, [&](WindowState& s) { s.config.title = title; });
  }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    backend_.change(label_, [&](WindowState& s) {
      s.geometry.x = x;
      s.geometry.y = y;
    });
  }
  void set_inner_size(std::int32_t width, std::int32_t height) override {
    backend_.change(label_, [&](WindowState& s) {
      s.geometry.width = static_cast<std::uint32_t>(width);
      s.geometry.height = static_cast<std::uint32_t>(height);
    });
  }
  void set_maximized(bool maximized) override {
    backend_.change(label_, [&](WindowState& s) { s.geometry.maximized = maximized; });
  }
  void set_minimized(bool minimized) override {
    // Minimised is kept both on the state, where front_window and facts read it, and in the
    // geometry that is handed back.
    backend_.change(label_, [&](WindowState& s) { s.minimized = s.geometry.minimized = minimized; });
  }
  void set_fullscreen(bool fullscreen) override {
    backend_.change(label_, [&](WindowState& s) { s.geometry.fullscreen = fullscreen; });
  }
  Result<void> toggle_devtools() override { return backend_.toggle_devtools(label_); }
  void set_menu_bar(const std::optional<MenuSnapshot>& menu) override {
    backend_.change(label_, [&](WindowState& s) { s.menu_bar = menu; });
  }
  void popup_menu(const MenuSnapshot& menu, std::optional<std::pair<std::int32_t, std::int32_t>> at) override {
    backend_.change(label_, [&](WindowState& s) {
      s.popup = menu;
      s.popup_at = at;
    });
  }
  void update_popup(const MenuSnapshot& menu) override {
    // An empty snapshot closes the pop-up; otherwise only a pop-up that is already open is
    // replaced, so an update never opens one.
    backend_.change(label_, [&](WindowState& s) {
      if (menu.empty()) s.popup.reset();
      else if (s.popup) s.popup = menu;
    });
  }
  void edit(PredefinedItem command) override {
    backend_.change(label_, [&](WindowState& s) { s.edits.push_back(command); });
  }
  void show_about(const AboutMetadata& about) override {
    backend_.change(label_, [&](WindowState& s) { s.about = about; });
  }

 private:
  Backend& backend_;
  std::string label_;
};

// Records what the icon shows in its TrayState.
class Tray final : public NativeTray {
 public:
  // The reference points into a TrayState owned through a unique_ptr in trays_, so it stays valid
  // as later trays are added.
  Tray(Backend& backend, TrayState& state) : backend_(backend), state_(state) {}
  // A dropped tray stays in trays_ but is marked dead, and trays(), click_tray and click_menu_item
  // skip it.
  ~Tray() override { state_.alive = false; }
  void set_menu(const MenuSnapshot& menu) override { state_.config.menu = menu; }

  Result<void> set_icon(const std::optional<IconImage>& icon) override {
    // An injected icon failure leaves the recorded icon as it was.
    if (auto written = backend_.write_icon(); !written) return written;
    state_.config.icon = icon;
    return {};
  }
  void set_tooltip(const std::optional<std::string>& tooltip) override { state_.config.tooltip = tooltip; }
  void set_title(const std::optional<std::string>& title) override { state_.config.title = title; }
  void set_visible(bool visible) override { state_.config.visible = visible; }
  void set_menu_on_left_click(bool on) override { state_.config.menu_on_left_click = on; }
  Result<void> set_icon_folder(const std::string& folder) override {
    // The folder only causes a write when an icon is set, so only then can an injected failure
    // apply.
    if (state_.config.icon)
      if (auto written = backend_.write_icon(); !written) return written;
    state_.config.icon_folder = folder;
    return {};
  }

 private:
  Backend& backend_;
  TrayState& state_;
};

class Dialogs final : public DialogService {
 public:
  explicit Dialogs(Backend& backend) : backend_(backend) {}
  void show_message(const MessageDialogSpec& spec, std::function<void(bool)> done) override {
    backend_.open_message_dialog(spec, std::move(done));
  }
  void show_file(const FileDialogSpec& spec,
                 std::function<void(std::optional<std::vector<std::string>>)> done) override {
    backend_.open_file_dialog(spec, std::move(done));
  }

 private:
  Backend& backend_;
};

}  // namespace

// Starts with one work area covering the whole 1920 x 1080 monitor.
Backend::Backend()
    : work_areas_{WorkArea{0, 0, monitor_width, monitor_height}}, dialog_service_(std::make_unique<Dialogs>(*this)) {}
Backend::~Backend() = default;

void Backend::set_page_scripts(PageScripts scripts) { scripts_ = std::move(scripts); }

Result<std::unique_ptr<NativeWindow>> Backend::create_window(const WindowConfig& config) {
  // An injected failure applies to one creation only and is then cleared.
  if (window_failure_) {
    Error error = std::move(*window_failure_);
    window_failure_.reset();
    return std::unexpected(error);
  }
  auto state = std::make_unique<WindowState>();
  state->config = config;
  state->serial = next_serial_++;
  state->url = config.page_url;
  state->hidden = !config.visible;
  auto& g = state->geometry;
  g.width = static_cast<std::uint32_t>(config.width);
  g.height = static_cast<std::uint32_t>(config.height);
  // A position is used only when both x and y are given.
  if (config.x && config.y) {
    g.x = static_cast<std::int32_t>(*config.x);
    g.y = static_cast<std::int32_t>(*config.y);
  } else if (config.center) {
    // Example: an 800 x 600 window is placed at (560, 240).
    g.x = (monitor_width - static_cast<std::int32_t>(g.width)) / 2;
    g.y = (monitor_height - static_cast<std::int32_t>(g.height)) / 2;
  } else {
    // The system places it: cascade from the top left.
    g.x = g.y = 40 + 30 * static_cast<std::int32_t>(state->serial % 10);
  }
  g.visible = config.visible;
  g.decorated = config.decorations;
  g.maximized = config.maximized;
  g.fullscreen = config.fullscreen;
  windows_[config.label] = std::move(state);
  // A window created hidden or without focus stays out of focus_order_ until it is focused.
  if (config.visible && config.focus) bring_to_front(config.label);
  return std::make_unique<Window>(*this, config.label);
}

Result<std::unique_ptr<NativeTray>> Backend::create_tray(const TrayConfig& config) {
  if (tray_failure_) {
    Error error = std::move(*tray_failure_);
    tray_failure_.reset();
    return std::unexpected(error);
  }
  trays_.push_back(std::make_unique<TrayState>(TrayState{config, true}));
  return std::make_unique<Tray>(*this, *trays_.back());
}

DialogService& Backend::dialogs() { return *dialog_service_; }

void Backend::start(RuntimeEvents& events) {
  if (started_) return;
  started_ = true;
  events_ = &events;
  events.on_ready();
}

// Tasks posted by a scripted action run before the next action; the loop stops as soon as an exit
// code is set, whether by request_exit or by stalling.
int Backend::run(RuntimeEvents& events) {
  start(events);
  while (!ended()) {
    if (auto task = next_task()) {
      (*task)();
    } else if (!script_.empty()) {
      auto action = std::move(script_.front());
      script_.pop_front();
      action();
    } else {
      exit_code_ = stalled_exit_code;
    }
  }
  return *exit_code_;
}

// Runs only queued tasks, never scripted ones, so a test can step the loop between its own
// actions.
bool Backend::drain() {
  while (!ended()) {
    auto task = next_task();
    if (!task) break;
    (*task)();
  }
  return !ended();
}

void Backend::script(std::function<void()> action) { script_.push_back(std::move(action)); }

std::optional<std::function<void()>> Backend::next_task() {
  // The lock guards against post from other threads; the task is moved out under the lock and run
  // after it is released, so a running task can post more.
  std::lock_guard guard(queue_lock_);
  if (queue_.empty()) return std::nullopt;
  auto task = std::move(queue_.front());
  queue_.pop_front();
  return task;
}

Result<void> Backend::request_exit(int code) {
  if (exit_failure_) return std::unexpected(*exit_failure_);
  // The first requested code wins; later requests succeed but change nothing.
  if (!exit_code_) exit_code_ = code;
  return {};
}

void Backend::post(std::function<void()> task) {
  std::lock_guard guard(queue_lock_);
  queue_.push_back(std::move(task));
}

// --- what the backend holds ---

const WindowState* Backend::window(std::string_view label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Backend::open_windows() const {
  std::vector<const WindowState*> open;
  for (const auto& [label, state] : windows_) open.push_back(state.get());
  // The map orders windows by label, so they are sorted by serial to give creation order.
  std::ranges::sort(open, {}, &WindowState::serial);
  std::vector<std::string> labels;
  for (const auto* state : open) labels.push_back(state->config.label);
  return labels;
}

std::string Backend::front_window() const {
  // focus_order_ runs back to front, so the search starts at the front and skips minimised or
  // hidden windows; an empty entry from cover_all stops it.
  for (auto it = focus_order_.rbegin(); it != focus_order_.rend(); ++it) {
    if (it->empty()) return "";  // another application is in front
    const auto* state = window(*it);
    if (state && !state->minimized && !state->hidden) return *it;
  }
  return "";
}

std::vector<const TrayState*> Backend::trays() const {
  std::vector<const TrayState*> live;
  for (const auto& tray : trays_)
    if (tray->alive) live.push_back(tray.get());
  return live;
}

// --- window operations ---

void Backend::bring_to_front(const std::string& label) {
  std::erase(focus_order_, label);
  focus_order_.push_back(label);
}

Result<void> Backend::focus(const std::string& label) {
  // An injected focus failure is returned before the label is even looked up.
  if (focus_failure_) return std::unexpected(*focus_failure_);
  auto* state = mutable_window(label);
  if (!state) return fail(ErrorKind::Runtime, "window `" + label + "` not found");
  if (state->minimized || state->hidden) return {};  // a focus request neither restores nor shows
  bring_to_front(label);
  return {};
}

void Backend::set_geometry(const std::string& label, const WindowGeometry& geometry) {
  if (auto* state = mutable_window(label)) {
    state->geometry = geometry;
    // Visibility and minimising are copied from the geometry into the flags that front_window and
    // facts read.
    state->hidden = !geometry.visible;
    state->minimized = geometry.minimized;
  }
}

WindowFacts Backend::facts(const std::string& label) const {
  WindowFacts facts;
  const auto* state = window(label);
  if (!state) return facts;
  const auto& g = state->geometry;
  const auto& c = state->config;
  // Headless windows have no frame: the web view covers the whole window.
  facts.title = c.title;
  facts.inner = facts.outer = PixelRect{g.x, g.y, static_cast<std::int32_t>(g.width), static_cast<std::int32_t>(g.height)};
  const std::int32_t cx = g.x + facts.outer.width / 2, cy = g.y + facts.outer.height / 2;
  // The primary monitor's scale is the fallback, and a monitor whose area contains the window's
  // centre overrides it. Example: an 800 x 600 window at (560, 240) has centre (960, 540), inside
  // the default monitor; with no monitors the scale stays at WindowFacts's default.
  for (const auto& monitor : monitors_) {
    const auto& a = monitor.area;
    if (monitor.primary) facts.scale = monitor.scale;
    if (cx >= a.x && cx < a.x + a.width && cy >= a.y && cy < a.y + a.height) {
      facts.scale = monitor.scale;
      break;
    }
  }
  facts.focused = front_window() == label;
  facts.maximized = g.maximized;
  facts.minimized = state->minimized;
  facts.fullscreen = g.fullscreen;
  facts.visible = !state->hidden;
  facts.decorated = g.decorated;
  facts.resizable = c.resizable;
  facts.maximizable = c.maximizable;
  facts.minimizable = c.minimizable;
  facts.closable = c.closable;
  facts.always_on_top = c.always_on_top;
  // Always light, whatever change_theme reported.
  facts.theme = Theme::Light;
  return facts;
}

void Backend::change(const std::string& label, const std::function<void(WindowState&)>& change) {
  if (auto* state = mutable_window(label)) change(*state);
}

Result<void> Backend::toggle_devtools(const std::string& label) {
  if (!devtools_) return fail(ErrorKind::Other, "this build has no web inspector");
  change(label, [](WindowState& s) { s.devtools_open = !s.devtools_open; });
  return {};
}

void Backend::reply(ReplyToken token, std::string text) {
  auto it = posts_.find(token.value);
  // Each token answers once: it is erased here, so a second reply with it is ignored.
  if (it == posts_.end()) return;
  const Post post = it->second;
  posts_.erase(it);
  auto* state = mutable_window(post.window);
  // The page generation is compared so that an answer to a page that has since navigated never
  // reaches the new one.
  if (text.empty() || !state || post.page != state->page) return;  // let go, or the page that asked is gone
  state->unread_replies.emplace_back(post.page, std::move(text));
}

namespace {

// Reads an answer as the page does; the payload keeps the order of its members.
Reply read_reply(std::uint64_t page, std::string text) {
  // Parsing without exceptions yields a discarded value on bad text, which is not an object and so
  // takes the malformed branch.
  const auto read = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!read.is_object() || !read.contains("id") || !read.contains("ok") || !read.contains("payload"))
    return Reply{page, "", false, "\"malformed reply\"", std::move(text)};
  return Reply{page, read["id"].get<std::string>(), read["ok"].get<bool>(),
               read["payload"].dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), std::move(text)};
}

}  // namespace

void Backend::push(std::string_view webview, std::uint64_t page, std::string text) {
  auto* state = mutable_window(webview);
  // A push for an older page generation, or for a closed window, is dropped.
  if (state && state->page == page) state->pushes.push_back(std::move(text));
}

WindowState* Backend::mutable_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// --- the user ---

void Backend::close_window(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  // The geometry is copied before erasing, because the state it lives in is freed by the erase.
  WindowGeometry last = it->second->geometry;
  windows_.erase(it);
  // Unanswered posts for this window are dropped, so later replies to them are ignored.
  std::erase_if(posts_, [&](const auto& entry) { return entry.second.window == label; });
  std::erase(focus_order_, label);
  if (events_) events_->on_window_destroyed(label, last);
}

void Backend::minimize(const std::string& label) {
  if (auto* state = mutable_window(label)) {
    state->minimized = true;
    state->geometry.minimized = true;
  }
}

void Backend::hide(const std::string& label) {
  if (auto* state = mutable_window(label)) {
    state->hidden = true;
    state->geometry.visible = false;
  }
}

// The empty label sits on top of focus_order_ until a window is focused again, so front_window
// returns "".
void Backend::cover_all() { focus_order_.emplace_back(); }

void Backend::report(const std::string& label, const WindowChange& change) {
  if (events_ && window(label)) events_->on_window_changed(label, change);
}

void Backend::move_window(const std::string& label, std::int32_t x, std::int32_t y) {
  auto* state = mutable_window(label);
  // A move to the current position reports nothing.
  if (!state || (state->geometry.x == x && state->geometry.y == y)) return;
  state->geometry.x = x;
  state->geometry.y = y;
  report(label, WindowMoved{x, y});
}

void Backend::resize_window(const std::string& label, std::uint32_t width, std::uint32_t height) {
  auto* state = mutable_window(label);
  if (!state || (state->geometry.width == width && state->geometry.height == height)) return;
  state->geometry.width = width;
  state->geometry.height = height;
  report(label, WindowResized{width, height});
}

void Backend::change_focus(const std::string& label, bool focused) {
  if (!window(label)) return;
  // Losing focus reports the change but leaves focus_order_ as it is.
  if (focused) bring_to_front(label);
  report(label, WindowFocusChanged{focused});
}

void Backend::change_scale(const std::string& label, double scale_factor) {
  auto* state = mutable_window(label);
  if (!state || state->scale_factor == scale_factor) return;
  // The geometry is kept in logical pixels, as the window-state records keep it.
  state->scale_factor = scale_factor;
  const auto physical = [&](std::uint32_t logical) {
    // Example: 800 x 600 at scale 2 reports 1600 x 1200; at 1.25, lround gives 1000 x 750.
    return static_cast<std::uint32_t>(std::lround(logical * scale_factor));
  };
  report(label, WindowScaleChanged{scale_factor, physical(state->geometry.width), physical(state->geometry.height)});
}

void Backend::change_theme(bool dark) {
  // Reported in creation order.
  for (const auto& label : open_windows()) report(label, WindowThemeChanged{dark});
}

Result<void> Backend::write_icon() {
  if (!icon_failure_) return {};
  Error error = std::move(*icon_failure_);
  icon_failure_.reset();
  return std::unexpected(error);
}

void Backend::click_tray(const std::string& tray_id, TrayClick click) {
  // Only live trays with this id report, and only once events are attached.
  for (const auto& tray : trays_)
    if (tray->alive && tray->config.id == tray_id && events_) events_->on_tray_click(tray_id, click);
}

void Backend::click_menu_item(const std::string& item_id) {
  for (const auto& tray : trays_) {
    if (!tray->alive) continue;
    // The first live tray whose menu holds the id wins; the activation names that tray and no
    // window.
    if (const MenuEntry* entry = find_entry_by_id(tray->config.menu, item_id)) {
      if (events_) events_->on_menu_activated(MenuActivation{entry->key, tray->config.id, {}});
      return;
    }
  }
}

bool Backend::choose_window_menu_item(const std::string& label, const std::string& item_id) {
  WindowState* state = mutable_window(label);
  if (state == nullptr) return false;
  const MenuEntry* entry = state->popup ? find_entry_by_id(*state->popup, item_id) : nullptr;
  const bool in_popup = entry != nullptr;
  if (!in_popup && state->menu_bar) entry = find_entry_by_id(*state->menu_bar, item_id);
  if (entry == nullptr || !entry->enabled) return false;
  // The key is copied before the pop-up is reset, because entry may point into the pop-up's
  // snapshot.
  const std::uint64_t key = entry->key;
  if (in_popup) state->popup.reset();  // choosing closes the pop-up
  if (events_) events_->on_menu_activated(MenuActivation{key, {}, label});
  return true;
}

void Backend::open_message_dialog(const MessageDialogSpec& spec, std::function<void(bool)> done) {
  // Each dialog is recorded for dialogs_shown and queued, oldest first, until answer_dialog
  // settles it; exactly one of the two callbacks is set.
  dialogs_shown_.push_back(DialogRecord{spec, std::nullopt});
  pending_dialogs_.push_back(PendingDialog{std::move(done), nullptr});
}

void Backend::open_file_dialog(const FileDialogSpec& spec,
                               std::function<void(std::optional<std::vector<std::string>>)> done) {
  dialogs_shown_.push_back(DialogRecord{std::nullopt, spec});
  pending_dialogs_.push_back(PendingDialog{nullptr, std::move(done)});
}

bool Backend::answer_dialog(bool ok, std::optional<std::vector<std::string>> paths) {
  if (pending_dialogs_.empty()) return false;
  PendingDialog dialog = std::move(pending_dialogs_.front());
  pending_dialogs_.pop_front();
  if (dialog.message_done) dialog.message_done(ok);
  // A file dialog receives the paths only when ok is true; otherwise it is cancelled with nullopt.
  if (dialog.file_done) dialog.file_done(ok ? std::move(paths) : std::nullopt);
  return true;
}

// --- the page ---

void Backend::call(const std::string& label, std::string_view request_json, std::optional<std::string> key,
                   std::optional<std::uint64_t> page) {
  const auto* state = window(label);
  if (!state) return;
  // The overrides let a test send a call with a wrong key or from a stale page generation.
  post_text(label, wire::seal_envelope(key ? *key : scripts_.call_key, page ? *page : state->page, request_json));
}

void Backend::post_text(const std::string& label, std::string_view text) {
  const auto* state = window(label);
  if (!state || !events_) return;
  // Each post gets a fresh token, stored with its window and page so that reply() can match the
  // answer.
  const ReplyToken token{next_token_++};
  posts_.emplace(token.value, Post{label, state->page});
  events_->on_page_message(PageMessage{text, state->config.label, state->url, state->page, token});
}

void Backend::navigate(const std::string& label, std::string url) {
  if (auto* state = mutable_window(label)) {
    // A new generation makes every answer or push meant for the old page stale; pushes already
    // received are cleared.
    ++state->page;
    state->url = std::move(url);
    state->pushes.clear();
    std::erase_if(posts_, [&](const auto& entry) { return entry.second.window == label; });  // let go
    if (events_) events_->on_page_changed(label, state->page);
  }
}

const std::vector<Reply>& Backend::replies(const std::string& label) const {
  const auto* state = window(label);
  if (!state) return no_replies_;
  // Unread answers are parsed only when a test asks, then moved into replies; the mutable fields
  // allow this through a const state.
  for (auto& [page, text] : state->unread_replies) state->replies.push_back(read_reply(page, std::move(text)));
  state->unread_replies.clear();
  return state->replies;
}

const std::vector<std::string>& Backend::pushes(const std::string& label) const {
  const auto* state = window(label);
  return state ? state->pushes : no_pushes_;
}

}  // namespace fw::headless
