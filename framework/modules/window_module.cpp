// The `window` module. Every command but the monitor queries, get_all_windows and create names a
// window by `label` (null: the calling page's own). Answers are in physical pixels; a size or
// position that a page sends may be logical, and is bounded so that the window stays reachable.
#include "fw/modules/window.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "args.hpp"
#include "fw/app.hpp"
#include "window_options.hpp"
#include "window_target.hpp"

namespace fw::modules::window {
namespace {

using Read = std::function<Json(const WindowFacts&)>;

// The table is built on the first call. std::less<> lets find take a string_view without building
// a key.
const std::map<std::string_view, Read, std::less<>>& reads() {
  static const std::map<std::string_view, Read, std::less<>> table{
      {"title", [](const WindowFacts& f) { return Json(f.title); }},
      {"inner_size", [](const WindowFacts& f) { return size_json(f.inner.width, f.inner.height); }},
      {"outer_size", [](const WindowFacts& f) { return size_json(f.outer.width, f.outer.height); }},
      {"inner_position", [](const WindowFacts& f) { return position_json(f.inner.x, f.inner.y); }},
      {"outer_position", [](const WindowFacts& f) { return position_json(f.outer.x, f.outer.y); }},
      {"scale_factor", [](const WindowFacts& f) { return Json(f.scale); }},
      {"is_always_on_top", [](const WindowFacts& f) { return Json(f.always_on_top); }},
      {"is_closable", [](const WindowFacts& f) { return Json(f.closable); }},
      {"is_decorated", [](const WindowFacts& f) { return Json(f.decorated); }},
      {"is_enabled", [](const WindowFacts& f) { return Json(f.enabled); }},
      {"is_focused", [](const WindowFacts& f) { return Json(f.focused); }},
      {"is_fullscreen", [](const WindowFacts& f) { return Json(f.fullscreen); }},
      {"is_maximizable", [](const WindowFacts& f) { return Json(f.maximizable); }},
      {"is_maximized", [](const WindowFacts& f) { return Json(f.maximized); }},
      {"is_minimizable", [](const WindowFacts& f) { return Json(f.minimizable); }},
      {"is_minimized", [](const WindowFacts& f) { return Json(f.minimized); }},
      {"is_resizable", [](const WindowFacts& f) { return Json(f.resizable); }},
      {"is_visible", [](const WindowFacts& f) { return Json(f.visible); }},
      {"theme", [](const WindowFacts& f) -> Json {
         // Unknown gives null; any theme other than Dark answers "light".
         if (f.theme == Theme::Unknown) return nullptr;
         return f.theme == Theme::Dark ? "dark" : "light";
       }},
  };
  return table;
}

// Places a window's frame in the middle of the work area of the monitor it is on.
void center(NativeWindow& native, const std::vector<MonitorInfo>& monitors) {
  // The window's monitor is found from its outer rectangle. With no monitor the window stays where
  // it is. Example: a work area at x 0 with width 1920 and an outer width of 800 gives x 560.
  const WindowFacts f = native.facts();
  const MonitorInfo* monitor = monitor_of(monitors, f.outer);
  if (monitor == nullptr) return;
  const auto& w = monitor->work_area;
  native.set_outer_position(w.x + (w.width - f.outer.width) / 2, w.y + (w.height - f.outer.height) / 2);
}

Result<bool> bool_value(const Invoke& call) { return call.bool_arg("value"); }

class WindowModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "window"; }

  // Reads are tried before act, so a command name in both places would be answered as a read.
  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "activity_name" || command == "scene_identifier") {
      call.resolve(nullptr);  // no meaning on this system
    } else if (command == "get_all_windows") {
      call.resolve(Json(call.app().window_labels()));
    } else if (command == "create") {
      call.answer(create_window(call));
    } else if (command == "primary_monitor" || command == "available_monitors" ||
               command == "monitor_from_point" || command == "cursor_position") {
      call.answer(desktop(call, command));
    } else if (auto read = reads().find(command); read != reads().end()) {
      auto native = target_window(call);
      if (!native) call.answer(std::unexpected(native.error()));
      else call.resolve(read->second((*native)->facts()));
    } else if (auto acted = act(call, command)) {
      call.answer(*acted);
    } else {
      return false;
    }
    return true;
  }

 private:
  // The monitors are listed once per call, even for cursor_position, which does not use them.
  static Result<Json> desktop(const Invoke& call, std::string_view command) {
    const auto monitors = call.app().backend().monitors();
    if (command == "primary_monitor") {
      for (const auto& m : monitors)
        if (m.primary) return monitor_json(&m);
      return Json(nullptr);
    }
    if (command == "available_monitors") {
      Json all = Json::array();
      for (const auto& m : monitors) all.push_back(monitor_json(&m));
      return all;
    }
    if (command == "cursor_position") {
      auto at = call.app().backend().cursor_position();
      if (!at) return fail(ErrorKind::Other, "the pointer is not on this display");
      return position_json(at->first, at->second);
    }
    auto x = call.number_arg("x");
    if (!x) return std::unexpected(x.error());
    auto y = call.number_arg("y");
    if (!y) return std::unexpected(y.error());
    // A point that is not finite, or that lies beyond 1e9, answers null rather than an error. The
    // bound keeps the cast within int32 (2147483647). floor sends -0.5 to pixel -1, not 0.
    if (!std::isfinite(*x) || !std::isfinite(*y) || std::abs(*x) > 1e9 || std::abs(*y) > 1e9) return Json(nullptr);
    return monitor_json(monitor_at(monitors, static_cast<std::int32_t>(std::floor(*x)),
                                   static_cast<std::int32_t>(std::floor(*y))));
  }

  // The actions and current_monitor; nothing when `command` is none of them.
  static std::optional<Result<Json>> act(const Invoke& call, std::string_view command) {
    // Every command that has a branch below must be listed here; a command that is missing from
    // the list never reaches act's body.
    static constexpr std::string_view actions[] = {
        "center",   "close",      "maximize",       "unmaximize", "internal_toggle_maximize",
        "minimize", "unminimize", "set_focus",      "set_fullscreen", "set_position",
        "set_size", "set_title",  "current_monitor"};
    if (std::find(std::begin(actions), std::end(actions), command) == std::end(actions)) return std::nullopt;
    auto found = target_window(call);
    if (!found) return std::unexpected(found.error());
    NativeWindow& native = **found;
    const Json done(nullptr);
    if (command == "current_monitor") {
      // The monitor under the window's centre; one that is off every monitor is on the primary.
      return monitor_json(monitor_of(call.app().backend().monitors(), native.facts().outer));
    }
    // A target window that is off every monitor is left where it is.
    if (command == "center") center(native, call.app().backend().monitors());
    else if (command == "close") native.close();
    else if (command == "maximize") native.set_maximized(true);
    else if (command == "unmaximize") native.set_maximized(false);
    else if (command == "internal_toggle_maximize") {
      const WindowFacts f = native.facts();
      if (f.resizable && f.maximizable) native.set_maximized(!f.maximized);
    } else if (command == "minimize") native.set_minimized(true);
    else if (command == "unminimize") native.set_minimized(false);
    else if (command == "set_focus") {
      if (auto ok = native.focus(); !ok) return std::unexpected(ok.error());
    } else if (command == "set_fullscreen") {
      auto value = bool_value(call);
      if (!value) return std::unexpected(value.error());
      native.set_fullscreen(*value);
    } else if (command == "set_title") {
      auto title = call.text_arg("value");
      if (!title) return std::unexpected(title.error());
      native.set_title(*title);
    } else if (command == "set_size") {
      // The window's current scale turns a logical size into physical pixels.
      auto size = physical_size_arg(call, "value", native.facts().scale);
      if (!size) return std::unexpected(size.error());
      native.set_inner_size(size->first, size->second);
    } else if (command == "set_position") {
      const WindowFacts f = native.facts();
      auto at = physical_position_arg(call, "value", f.scale);
      if (!at) return std::unexpected(at.error());
      // The position is bounded against the current outer frame and the monitors, so the window
      // stays reachable.
      auto [x, y] = reachable_position(at->first, at->second, f.outer, call.app().backend().monitors());
      native.set_outer_position(x, y);
    }
    // Every action answers null on success.
    return done;
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<WindowModule>(); }

}  // namespace fw::modules::window
