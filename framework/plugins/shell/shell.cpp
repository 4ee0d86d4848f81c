/*
 * Serves the shell plugin's single command. initialize builds the OpenPolicy from the settings.
 * Each open call takes the `path` argument, refuses a chosen program, lets the policy check the
 * target and then hands it to the opener. That opener is the system's default handler unless init
 * was given another.
 */
#include "fw/plugins/shell.hpp"

#include <gio/gio.h>

#include <utility>

#include "fw/app.hpp"
#include "fw/glib_owner.hpp"
#include "open_policy.hpp"
#include "../common/plugin_scripts.hpp"

namespace fw::plugins::shell {
namespace {

class ShellPlugin final : public Plugin {
 public:
  explicit ShellPlugin(Opener opener) : opener_(std::move(opener)) {}

  [[nodiscard]] std::string_view name() const override { return "shell"; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override { return scripts::link_click; }

  Result<void> initialize(AppHandle& app, const Json& settings) override {
    (void)app;
    auto policy = OpenPolicy::from_settings(settings);
    if (!policy) return std::unexpected(policy.error());
    policy_ = std::move(*policy);
    return {};
  }

  // Only `open` is served: running programs (execute, spawn, kill, stdin_write) is not offered.
  bool handle(Invoke& call) override {
    if (call.plugin_command() != "open") return false;
    call.answer(open(call));
    return true;
  }

 private:
  Result<Json> open(const Invoke& call) const {
    auto target = call.text_arg("path");
    if (!target) return std::unexpected(target.error());
    // A null `with` counts as absent; any other value fails before the target is checked.
    if (const Json* with = call.find_arg("with"); with != nullptr && !with->is_null()) {
      return fail(ErrorKind::Other, "opening with a chosen program is not supported");
    }
    if (auto allowed = policy_.check(*target); !allowed) return std::unexpected(allowed.error());
    if (auto opened = opener_(*target); !opened) return std::unexpected(opened.error());
    // On success the call is answered with JSON null.
    return Json(nullptr);
  }

  Opener opener_;
  // Starts as the default policy, so a plugin whose initialize never ran still admits only targets
  // of the default pattern.
  OpenPolicy policy_ = *OpenPolicy::from_settings(Json(nullptr));
};

}  // namespace

Result<void> open_with_default_handler(const std::string& target) {
  glib::OwnedError error;
  if (g_app_info_launch_default_for_uri(target.c_str(), nullptr, error.out())) return {};
  return glib::fail(ErrorKind::Other, "cannot open " + target + ": ", error);
}

std::unique_ptr<Plugin> init(Opener opener) {
  // An empty std::function, as the default argument gives, is replaced by
  // open_with_default_handler.
  if (!opener) opener = &open_with_default_handler;
  return std::make_unique<ShellPlugin>(std::move(opener));
}

}  // namespace fw::plugins::shell
