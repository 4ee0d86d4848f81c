#pragma once
// The seam between the framework and a windowing backend (headless, or GTK + WebKitGTK).
//
// The framework owns the application's state and decides everything; a backend only makes native
// windows with one web view each, tray icons and dialogs, runs the event loop, and reports what
// happens back through RuntimeEvents. Page calls cross as texts that only the framework reads and
// writes (fw/wire.hpp); the backend carries them. Every RuntimeEvents call, and every call into a
// backend object except Backend::post, happens on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fw/error.hpp"
#include "fw/icon.hpp"
#include "fw/menu_snapshot.hpp"
#include "fw/settings.hpp"

namespace fw {

class AssetTable;

// A window's outer position and inner size as the window-state records keep them.
struct WindowGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool minimized = false;
  bool operator==(const WindowGeometry&) const = default;
};

// A window to create: its configured record (the label and every window key) and what the
// framework resolved from it, the page the web view loads and the icon.
struct WindowConfig : WindowDescriptor {
  std::string page_url;
  std::optional<IconImage> icon;
};

// The part of a monitor that windows may cover (without panels and docks), in screen coordinates.
struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const WorkArea&) const = default;
};

// Names the post that a page message came with, so that it can be answered. The backend chooses
// the value; the framework only hands it back.
struct ReplyToken {
  std::uint64_t value = 0;
  bool operator==(const ReplyToken&) const = default;
};

// One text that a page's bridge posted, as the backend delivers it. The views live for the call of
// RuntimeEvents::on_page_message.
struct PageMessage {
  std::string_view text;      // as the bridge posted it; only the framework reads it
  std::string_view webview;   // label of the web view that posted it
  std::string_view page_url;  // recorded when the web view's current page was committed
  std::uint64_t page = 0;     // that page's generation
  ReplyToken token;           // answered exactly once through Backend::reply
};

// A rectangle of the desktop in physical pixels.
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PixelRect&) const = default;
};

// One monitor as the desktop describes it: its whole area and the part that windows may use (the
// work area, without panels), in physical pixels, and its scale factor.
struct MonitorInfo {
  std::string name;
  PixelRect area;
  PixelRect work_area;
  double scale = 1;
  bool primary = false;
  bool operator==(const MonitorInfo&) const = default;
};

enum class Theme { Unknown, Light, Dark };

// What a window is now, as it reads: its web view's area (inner) and its frame's (outer), in
// physical pixels, its scale factor and its state.
struct WindowFacts {
  std::string title;
  PixelRect inner;
  PixelRect outer;
  double scale = 1;
  bool focused = false;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool enabled = true;
  Theme theme = Theme::Unknown;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // Brings a visible, not minimised window to the front; leaves a minimised or hidden one as it is.
  // Fails only when the request cannot be delivered.
  virtual Result<void> focus() = 0;
  [[nodiscard]] virtual WindowGeometry geometry() const = 0;
  virtual void set_geometry(const WindowGeometry& geometry) = 0;
  // Closes the window as if the user had (the backend then reports on_window_destroyed).
  virtual void close() = 0;

  // The window module's reads and actions. Positions are the frame's top left corner and sizes the
  // web view's area, in physical pixels; the framework has checked and bounded them.
  [[nodiscard]] virtual WindowFacts facts() const = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
  virtual void set_inner_size(std::int32_t width, std::int32_t height) = 0;
  virtual void set_maximized(bool maximized) = 0;
  virtual void set_minimized(bool minimized) = 0;
  virtual void set_fullscreen(bool fullscreen) = 0;
  // Opens or closes the web view's inspector; fails when this build has none.
  virtual Result<void> toggle_devtools() = 0;

  // Menus that the window shows; their choices come as on_menu_activated with this window's label.
  // The menu bar sits above the web view (none: no bar); positions, sizes and states keep meaning
  // the web view's area, and the bar's accelerators are the window's.
  virtual void set_menu_bar(const std::optional<MenuSnapshot>& menu) = 0;
  // Pops the menu up at (x, y), physical pixels from the web view's top left corner, or at the
  // pointer; a menu popped up before goes. update_popup shows a changed menu in a pop-up still open,
  // and closes it for an empty one.
  virtual void popup_menu(const MenuSnapshot& menu, std::optional<std::pair<std::int32_t, std::int32_t>> at) = 0;
  virtual void update_popup(const MenuSnapshot& menu) = 0;
  // An editing command of the predefined items (Copy, Cut, Paste, SelectAll, Undo, Redo) on the web view.
  virtual void edit(PredefinedItem command) = 0;
  // The About dialog of a predefined item, over this window; name and version are filled in.
  virtual void show_about(const AboutMetadata& about) = 0;
};

// A tray icon as the framework wants it shown. The icon's pixels outlive the native icon (or the
// next set_icon); its picture file goes into `icon_folder`, a folder of the user's own that the
// framework has checked.
struct TrayConfig {
  std::string id;  // the framework's, unique among the icons of the run
  std::optional<IconImage> icon;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
  MenuSnapshot menu;  // empty for no menu
  bool menu_on_left_click = true;
  bool visible = true;
  std::string icon_folder;
};

// A click on a tray icon (not on its menu), where the desktop tells it: the pointer and the icon's
// area on the screen, in physical pixels.
struct TrayClick {
  enum class Button { Left, Right, Middle };
  Button button = Button::Left;
  std::int32_t x = 0;
  std::int32_t y = 0;
  PixelRect rect;
};

// One shown tray icon. Each setter changes what the icon shows now; a failing set_icon leaves the
// icon it had.
class NativeTray {
 public:
  virtual ~NativeTray() = default;
  // Shows this menu from now on (the framework hands a new snapshot whenever the menu changed).
  virtual void set_menu(const MenuSnapshot& menu) = 0;
  virtual Result<void> set_icon(const std::optional<IconImage>& icon) = 0;
  virtual void set_tooltip(const std::optional<std::string>& tooltip) = 0;
  virtual void set_title(const std::optional<std::string>& title) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_menu_on_left_click(bool on) = 0;
  // The folder for the icon's file from now on; the icon shown is written there again.
  virtual Result<void> set_icon_folder(const std::string& folder) = 0;
};

struct MessageDialogSpec {
  enum class Kind { Info, Warning, Error };
  enum class Buttons { Ok, OkCancel, YesNo };
  std::string title;
  std::string message;
  Kind kind = Kind::Info;
  Buttons buttons = Buttons::Ok;
  std::optional<std::string> ok_label;
  std::optional<std::string> cancel_label;
  std::optional<std::string> parent_window;  // label
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogSpec {
  enum class Mode { Open, Save };
  Mode mode = Mode::Open;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  std::optional<std::string> parent_window;
};

// Native dialogs. Showing one never blocks the event loop: `done` runs on the UI thread when the
// user closes the dialog.
class DialogService {
 public:
  virtual ~DialogService() = default;
  // done(true) for OK / Yes, done(false) for Cancel / No / closed.
  virtual void show_message(const MessageDialogSpec& spec, std::function<void(bool)> done) = 0;
  // done(paths) with the chosen paths, or done(nullopt) when cancelled.
  virtual void show_file(const FileDialogSpec& spec,
                         std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
};

// What changed about a window, as the backend reports it. Positions and sizes are in physical
// pixels: the outer position, the inner size.
struct WindowMoved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct WindowResized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct WindowFocusChanged {
  bool focused = false;
};
struct WindowScaleChanged {
  double scale_factor = 1;
  std::uint32_t width = 0;  // the inner size at the new scale
  std::uint32_t height = 0;
};
struct WindowThemeChanged {
  bool dark = false;
};
using WindowChange =
    std::variant<WindowMoved, WindowResized, WindowFocusChanged, WindowScaleChanged, WindowThemeChanged>;

// What the framework hears from a backend, on the UI thread.
class RuntimeEvents {
 public:
  virtual ~RuntimeEvents() = default;
  virtual void on_ready() = 0;
  // The window is gone (closed by the user or by close()); `last` is its geometry before it went.
  virtual void on_window_destroyed(const std::string& label, const WindowGeometry& last) = 0;
  virtual void on_page_message(const PageMessage& message) = 0;
  // The web view committed a new page of generation `page`; the page it showed before is gone.
  virtual void on_page_changed(const std::string& webview, std::uint64_t page) = 0;
  // The window moved, was resized, gained or lost the focus, or its scale or theme changed. A
  // backend reports a change once, when it has happened, not every request that leads to it.
  virtual void on_window_changed(const std::string& label, const WindowChange& change) = 0;
  // The user chose an entry of a menu that the framework handed over (a tray icon's menu, a window's
  // menu bar or a pop-up), named by its key.
  virtual void on_menu_activated(const MenuActivation& activation) = 0;
  // The user clicked the tray icon `tray_id` itself.
  virtual void on_tray_click(const std::string& tray_id, const TrayClick& click) = 0;
  // The system asks the program to end (a termination signal): it ends as an exit request with
  // `code` would end it, its exit hooks run.
  virtual void on_exit_requested(int code) = 0;
  // Whether a page at this URL is one of the application's own (what the gate takes as local).
  [[nodiscard]] virtual bool is_local_page(std::string_view page_url) const = 0;
};

// The scripts every page gets at document start, in order, the call key the bridge attaches, and the
// size over which the bridge refuses a request before posting it.
struct PageScripts {
  std::vector<std::string_view> scripts;
  std::string call_key;
  std::size_t max_request_bytes = 16u << 20;
};

class Backend {
 public:
  virtual ~Backend() = default;
  [[nodiscard]] virtual std::string_view name() const = 0;
  // Fails when the backend cannot run at all (the desktop one: its display cannot be opened); the
  // application is then not built.
  [[nodiscard]] virtual Result<void> usable() const { return {}; }
  // Called once, before the first window.
  virtual void set_page_scripts(PageScripts scripts) = 0;
  // Called once, before the first window: the application identifier, by which the desktop matches
  // the program's windows to its desktop entry (the program name and window class on X11, the app id
  // on Wayland). An empty identifier leaves the system's default.
  virtual void set_application_id(std::string_view identifier) = 0;
  // Called once, before the first window: what the framework's local origin serves, or null for
  // nothing. The table outlives every window.
  virtual void set_assets(const AssetTable* assets) { (void)assets; }
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config) = 0;
  virtual Result<std::unique_ptr<NativeTray>> create_tray(const TrayConfig& config) = 0;
  virtual DialogService& dialogs() = 0;
  // Runs the event loop: reports on_ready once, then events, until request_exit. Returns the code.
  virtual int run(RuntimeEvents& events) = 0;
  // Asks the running loop to end with `code`; fails when the request cannot be delivered.
  virtual Result<void> request_exit(int code) = 0;
  // Queues `task` to run on the UI thread; callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // The work areas of the monitors, in screen coordinates; empty when there is no display.
  [[nodiscard]] virtual std::vector<WorkArea> work_areas() const = 0;

  // The transport of page calls. A page message arrives through RuntimeEvents::on_page_message;
  // reply answers its post with `text`, or lets the post go unanswered when `text` is empty. A token
  // whose page has gone, or that was answered before, is ignored.
  virtual void reply(ReplyToken token, std::string text) = 0;
  // Hands `text` to the page of generation `page` (events of the native side); drops it when the web
  // view shows another page by the time it would arrive, or is gone.
  virtual void push(std::string_view webview, std::uint64_t page, std::string text) = 0;

  // The desktop's monitors (the primary one marked) and the pointer's place, in physical pixels;
  // no place when the pointer is on no screen of this display.
  [[nodiscard]] virtual std::vector<MonitorInfo> monitors() const = 0;
  [[nodiscard]] virtual std::optional<std::pair<std::int32_t, std::int32_t>> cursor_position() const = 0;
};

}  // namespace fw
