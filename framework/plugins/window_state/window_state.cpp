/*
 * Keeps window geometry across runs. initialize loads the records from the state file. remember
 * folds in a closed window's last geometry, and at exit every open window is observed and the
 * whole map written back. A created window that is tracked and not skipped gets its record applied
 * through restore. The restore_state and save_window_state commands do the same on demand, with
 * their own flags. Records are keyed by the mapped label, while the denylist and the skip list
 * match the window's own label.
 */
#include "fw/plugins/window_state.hpp"

#include <algorithm>
#include <utility>

#include "fw/app.hpp"
#include "fw/call_texts.hpp"
#include "fw/log.hpp"
#include "fw/paths.hpp"
#include "placement.hpp"
#include "state_file.hpp"

namespace fw::plugins::window_state {
namespace {

constexpr std::string_view log_target = "fw::plugins::window_state";

class WindowStatePlugin final : public Plugin {
 public:
  explicit WindowStatePlugin(Builder options) : options_(std::move(options)) {}

  [[nodiscard]] std::string_view name() const override { return "window-state"; }

  Result<void> initialize(AppHandle& app, const Json& settings) override {
    (void)settings;
    // A folder given to the Builder wins over the application's APPCONFIG folder.
    std::string folder = options_.config_dir;
    if (folder.empty()) {
      folder = app.paths().folder("APPCONFIG").value_or("");
    }
    if (folder.empty()) {
      log::write(log::Level::Warn, log_target, "no configuration folder: window state is not kept");
      // path_ stays empty: windows are still remembered in memory, but every save fails with "no
      // configuration folder".
      return {};
    }
    path_ = folder + "/" + options_.filename;
    // Any failure to read, a missing file included, leaves records_ empty and only logs a warning;
    // initialize itself still succeeds.
    if (auto read = read_state_file(path_)) {
      records_ = std::move(read->records);
      if (!read->skipped.empty()) {
        std::string skipped;
        for (const std::string& why : read->skipped) skipped += (skipped.empty() ? "" : "; ") + why;
        log::write(log::Level::Warn, log_target,
                   "window state file " + path_ + ": " + std::to_string(read->skipped.size()) +
                       " record(s) ignored (" + skipped + "); those windows start with their configured geometry");
      }
    } else {
      log::write(log::Level::Warn, log_target,
                 "window state file " + path_ + " ignored: " + read.error().message +
                     "; windows start with their configured geometry");
    }
    return {};
  }

  void on_window_created(AppHandle& app, Window& window) override {
    // A failure to restore is dropped, and the window keeps the geometry it was created with.
    if (!tracked(window.label()) || skipped(window.label())) return;
    (void)restore(app, window, options_.flags);
  }

  void on_window_destroyed(AppHandle& app, const std::string& label, const WindowGeometry& last) override {
    (void)app;
    // A closed window is recorded now, because save at exit only visits windows that still exist.
    if (tracked(label)) remember(label, last, options_.flags);
  }

  void on_exit(AppHandle& app) override {
    if (auto saved = save(app, options_.flags); !saved) {
      log::write(log::Level::Warn, log_target, "window state not saved: " + saved.error().message);
    }
  }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "filename") {
      call.resolve(Json(options_.filename));
    } else if (command == "restore_state") {
      call.answer(restore_command(call));
    } else if (command == "save_window_state") {
      call.answer(save_command(call));
    } else {
      return false;
    }
    return true;
  }

 private:
  [[nodiscard]] bool tracked(const std::string& label) const {
    return std::ranges::find(options_.denylist, label) == options_.denylist.end();
  }
  [[nodiscard]] bool skipped(const std::string& label) const {
    return std::ranges::find(options_.skip_initial, label) != options_.skip_initial.end();
  }
  [[nodiscard]] std::string key(std::string_view label) const {
    // Two labels that map to the same key share one record.
    return options_.label_map ? options_.label_map(label) : std::string(label);
  }

  void remember(const std::string& label, const WindowGeometry& geometry, std::uint32_t flags) {
    const std::string k = key(label);
    std::optional<WindowRecord> old;
    if (auto it = records_.find(k); it != records_.end()) old = it->second;
    records_[k] = observe(old, geometry, flags);
  }

  // A remembered state never hides a window (one that the program opens is always shown), and a
  // remembered position that no monitor shows (one since unplugged, or a broken record) is not
  // taken: the window stays where it was placed.
  Result<void> restore(const AppHandle& app, const Window& window, std::uint32_t flags) const {
    auto it = records_.find(key(window.label()));
    if (it == records_.end()) return {};
    auto current = window.geometry();
    if (!current) return std::unexpected(current.error());
    WindowGeometry next = apply(it->second, *current, flags);
    // Example: a record with visible false, applied to a shown window, leaves it shown; a hidden
    // window may still be shown by a record.
    next.visible = next.visible || current->visible;
    // Only the position falls back. Size, maximised state and the other applied parts are kept
    // even when the remembered place is unreachable.
    if (!reachable(next.x, next.y, next.width, next.height, app.backend().work_areas())) {
      next.x = current->x;
      next.y = current->y;
    }
    return window.set_geometry(next);
  }

  Result<void> save(const AppHandle& app, std::uint32_t flags) {
    // Windows are observed before the path check, so records_ is brought up to date even when
    // nothing can be written.
    for (const std::string& label : app.window_labels()) {
      if (!tracked(label)) continue;
      auto window = app.get_window(label);
      if (!window) continue;
      if (auto geometry = window->geometry()) remember(label, *geometry, flags);
    }
    if (path_.empty()) return fail(ErrorKind::Other, "no configuration folder");
    return write_state_file(path_, records_);
  }

  static Result<std::uint32_t> flags_arg(const Invoke& call, std::uint32_t fallback) {
    const Json* flags = call.find_arg("flags");
    if (flags == nullptr || flags->is_null()) return fallback;
    // Negative numbers are signed and fail the unsigned test. Example: 7 selects size, position
    // and maximised state; 64 is refused.
    if (!flags->is_number_unsigned() || flags->get<std::uint64_t>() > ALL) {
      return std::unexpected(texts::invalid_args("flags", call.plugin_command(), "expected a number from 0 to 63"));
    }
    return static_cast<std::uint32_t>(flags->get<std::uint64_t>());
  }

  Result<Json> restore_command(const Invoke& call) const {
    auto flags = flags_arg(call, options_.flags);
    if (!flags) return std::unexpected(flags.error());
    // Without a `label` argument, the label that call.window() gives is used.
    std::string label = call.window();
    if (const Json* given = call.find_arg("label"); given != nullptr && !given->is_null()) {
      if (!given->is_string()) {
        return std::unexpected(texts::invalid_args("label", "restore_state", "expected text or null"));
      }
      label = given->get<std::string>();
    }
    auto window = call.app().get_window(label);
    if (!window) return fail(ErrorKind::Other, "window `" + label + "` not found");
    if (auto restored = restore(call.app(), *window, *flags); !restored) return std::unexpected(restored.error());
    return Json(nullptr);
  }

  Result<Json> save_command(const Invoke& call) {
    auto flags = flags_arg(call, options_.flags);
    if (!flags) return std::unexpected(flags.error());
    // A save from a command applies the command's flags to every window it observes, and writes
    // the file at once.
    if (auto saved = save(call.app(), *flags); !saved) return std::unexpected(saved.error());
    return Json(nullptr);
  }

  Builder options_;
  std::string path_;
  StateMap records_;
};

}  // namespace

Builder& Builder::with_state_flags(std::uint32_t value) {
  // Unknown bits are dropped: 64 | 1 keeps only SIZE.
  flags = value & ALL;
  return *this;
}
Builder& Builder::with_denylist(std::vector<std::string> labels) {
  denylist = std::move(labels);
  return *this;
}
Builder& Builder::skip_initial_state(std::string label) {
  skip_initial.push_back(std::move(label));
  return *this;
}
Builder& Builder::with_filename(std::string name) {
  filename = std::move(name);
  return *this;
}
Builder& Builder::map_label(std::function<std::string(std::string_view)> map) {
  label_map = std::move(map);
  return *this;
}
Builder& Builder::with_config_dir(std::string folder) {
  config_dir = std::move(folder);
  return *this;
}
// The plugin gets a copy of the options, so the Builder may be changed or reused afterwards.
std::unique_ptr<Plugin> Builder::build() { return std::make_unique<WindowStatePlugin>(*this); }

}  // namespace fw::plugins::window_state
