#pragma once
// Starting the shell on the headless backend, for tests.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "fw/app.hpp"
#include "fw/headless.hpp"
#include "fw/json.hpp"

namespace brenvo::testing {

// Points the configuration folder at a folder of this test run, without a window-state file.
std::filesystem::path isolated_config_dir();
std::filesystem::path window_state_file();

// A backend that the test keeps, lent to a builder, so that what it holds can be read after the
// application has gone.
std::unique_ptr<fw::Backend> lend(fw::headless::Backend& backend);

// The shell built with its real context and made ready, without a blocking loop.
class RunningShell {
 public:
  RunningShell();
  ~RunningShell();

  fw::headless::Backend& backend() { return backend_; }
  fw::AppHandle handle() const { return app_->handle(); }

  // A page call from `window`; returns the reply.
  fw::headless::Reply call(const std::string& window, const std::string& command, const fw::Json& args);

 private:
  fw::headless::Backend backend_;
  std::optional<fw::App> app_;
  int next_id_ = 0;
};

}  // namespace brenvo::testing
