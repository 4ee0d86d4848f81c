#pragma once
// Starting the shell on the headless test application, for tests.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fw/json.hpp"
#include "headless_app.hpp"

namespace brenvo::testing {

// Points the configuration folder at a folder of this test run, without a window-state file.
std::filesystem::path isolated_config_dir();
std::filesystem::path window_state_file();

// The shell built with its real context and made ready, without a blocking loop.
class RunningShell {
 public:
  RunningShell();

  fw::headless::Backend& backend() { return *app_->backend; }
  fw::AppHandle handle() const { return app_->handle(); }

  // A page call from `window`; returns the reply.
  fw::headless::Reply call(const std::string& window, const std::string& command, const fw::Json& args);

 private:
  std::optional<fw::testing::HeadlessApp> app_;
};

}  // namespace brenvo::testing
