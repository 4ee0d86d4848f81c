#pragma once
// Starting the shell on the headless test application, for tests.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fw/json.hpp"
#include "headless_app.hpp"
#include "platform_version.hpp"

namespace brenvo::testing {

// Points the configuration folder at a folder of this test run, without a window-state file.
std::filesystem::path isolated_config_dir();
std::filesystem::path window_state_file();

// The shell built with its real context and made ready, without a blocking loop.
class RunningShell {
 public:
  // `version` is the system's version command that get_platform_info runs.
  explicit RunningShell(std::span<const std::string_view> version = version_command());

  fw::headless::Backend& backend() { return *app_->backend; }
  fw::AppHandle handle() const { return app_->handle(); }

  // A page call from `window`; returns the reply, once it has come (the version command's run
  // answers from its own thread).
  fw::headless::Reply call(const std::string& window, const std::string& command, const fw::Json& args);
  // The same in two steps: the call's id once it is dispatched, then its reply.
  std::string send(const std::string& window, const std::string& command, const fw::Json& args);
  std::optional<fw::headless::Reply> answer_of(const std::string& window, const std::string& id);
  fw::headless::Reply wait(const std::string& window, const std::string& id);

 private:
  std::optional<fw::testing::HeadlessApp> app_;
  std::optional<PlatformVersion> version_;  // as the program has it
};

}  // namespace brenvo::testing
