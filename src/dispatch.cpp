#include "dispatch.hpp"

#include "fw/app.hpp"
#include "platform_info.hpp"
#include "platform_version.hpp"
#include "window_commands.hpp"

namespace brenvo {

namespace {

void answer(fw::Invoke& call, const fw::Result<void>& done) {
  if (done) call.resolve(nullptr);
  else call.reject(done.error().display());
}

// Each argument is read only once the one before it has been read; the first failure answers.
void handle_open_window(fw::Invoke& call) {
  const fw::AppHandle app = call.app();
  auto label = call.text_arg("label");
  if (!label) return call.reject(label.error().display());
  auto title = call.text_arg("title");
  if (!title) return call.reject(title.error().display());
  auto route = call.text_arg("route");
  if (!route) return call.reject(route.error().display());
  auto width = call.number_arg("width");
  if (!width) return call.reject(width.error().display());
  auto height = call.number_arg("height");
  if (!height) return call.reject(height.error().display());
  answer(call, open_window(app, *label, *title, *route, *width, *height));
}

void handle_session_command(fw::Invoke& call,
                            fw::Result<void> (*command)(const fw::AppHandle&, std::string_view)) {
  const fw::AppHandle app = call.app();
  auto session_id = call.text_arg("sessionId");
  if (!session_id) return call.reject(session_id.error().display());
  answer(call, command(app, *session_id));
}

}  // namespace

bool dispatch_command(fw::Invoke& call) {
  const std::string& name = call.command();
  if (name == "open_window") {
    handle_open_window(call);
  } else if (name == "open_zenth_studio") {
    handle_session_command(call, &open_zenth_studio);
  } else if (name == "open_multi_display") {
    handle_session_command(call, &open_multi_display);
  } else if (name == "get_platform_info") {
    // Off the UI thread where the program has a runner of the version command; a program that has
    // none (a test's) runs the command here.
    if (PlatformVersion* version = PlatformVersion::current()) version->answer(std::move(call));
    else call.resolve_json_text(write_platform_info_json(get_platform_info()));
  } else {
    return false;
  }
  return true;
}

}  // namespace brenvo
