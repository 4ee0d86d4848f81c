// The `resources` module: a page closes the native objects it made by their ids.
#include "fw/modules/resources.hpp"

#include "args.hpp"
#include "fw/app.hpp"
#include "fw/shown_menus.hpp"

namespace fw::modules::resources {
namespace {

Result<Json> close(const Invoke& call) {
  auto rid = id_arg(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  if (auto done = call.app().resources().close(caller(call), *rid); !done) return std::unexpected(done.error());
  refresh_menus(call.app());  // a menu that a tray icon showed may have gone with it
  return Json(nullptr);
}

class ResourcesModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "resources"; }

  bool handle(Invoke& call) override {
    if (call.plugin_command() != "close") return false;
    call.answer(close(call));
    return true;
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<ResourcesModule>(); }

}  // namespace fw::modules::resources
