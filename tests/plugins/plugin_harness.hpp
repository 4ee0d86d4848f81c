#pragma once
// The plugins under test on the headless test application: one window "main" on the framework's
// local page, grants for every plugin command from that window, and the global file scope of "fs".
// A page call goes the whole road: call key, origin, gate, plugin, reply.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless_app.hpp"

namespace plugintest {

struct HarnessOptions {
  std::string app_identifier = "app.test.desktop";
  fw::Json shell_settings = fw::Json(nullptr);  // the "shell" entry of pluginSettings, if not null
  std::vector<std::string> fs_allow;            // the global scope of "fs"
  std::vector<std::string> fs_deny;
  std::optional<fw::PathResolver> paths;  // the folders of path variables, or the system's
};

struct Answer {
  bool ok = false;
  fw::Json value;  // the reply, or the error text as a JSON string
  [[nodiscard]] std::string error() const { return value.is_string() ? value.get<std::string>() : value.dump(); }
};

class Harness {
 public:
  Harness(std::vector<std::unique_ptr<fw::Plugin>> plugins, HarnessOptions options = {});

  // Sends one page call from "main" and runs the loop until its answer has come (or clearly will
  // not); the answer, if one came.
  std::optional<Answer> call(const std::string& command, const fw::Json& args = fw::Json::object());
  // Runs the loop until the call with this id is answered, as call() does.
  std::optional<Answer> wait_for(const std::string& id) const;
  // The answer of the call with this id once it has come (for replies that wait on a dialog).
  std::string send(const std::string& command, const fw::Json& args = fw::Json::object());
  std::optional<Answer> answer_of(const std::string& id) const;

  [[nodiscard]] fw::headless::Backend& backend() const { return *app_.backend; }
  [[nodiscard]] fw::AppHandle handle() const { return app_.handle(); }
  [[nodiscard]] const std::optional<fw::Error>& build_error() const { return app_.build_error; }
  void exit() const;

 private:
  fw::testing::HeadlessApp app_;
};

}  // namespace plugintest
