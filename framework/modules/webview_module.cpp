// The `webview` module. Each window holds one web view under the window's label, filling the
// window's content area: its place in the window is the origin and its size the window's inner size.
#include "fw/modules/webview.hpp"

#include "fw/app.hpp"
#include "window_options.hpp"
#include "window_target.hpp"

namespace fw::modules::webview {
namespace {

class WebviewModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "webview"; }

  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    if (command == "get_all_webviews") {
      Json all = Json::array();
      for (const auto& label : call.app().window_labels()) all.push_back({{"label", label}, {"windowLabel", label}});
      call.resolve(std::move(all));
    } else if (command == "create_webview_window") {
      call.answer(create_window(call));
    } else if (command == "webview_position" || command == "webview_size" ||
               command == "internal_toggle_devtools") {
      call.answer(on_webview(call, command));
    } else {
      return false;
    }
    return true;
  }

 private:
  static Result<Json> on_webview(const Invoke& call, std::string_view command) {
    auto native = target_window(call);
    if (!native) return std::unexpected(native.error());
    if (command == "webview_position") return position_json(0, 0);
    if (command == "webview_size") {
      const WindowFacts f = (*native)->facts();
      return size_json(f.inner.width, f.inner.height);
    }
    if (auto toggled = (*native)->toggle_devtools(); !toggled) return std::unexpected(toggled.error());
    return Json(nullptr);
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<WebviewModule>(); }

}  // namespace fw::modules::webview
