/*
 * Gives shell tests a temporary configuration folder and a RunningShell that builds the real
 * context on its own thread, starts the headless app and answers page calls. isolated_config_dir
 * makes the folder once per process and points XDG_CONFIG_HOME at it. It deletes the window-state
 * file on every call. window_state_file reads that variable, so it needs isolated_config_dir to
 * have run first. call is send followed by wait.
 */
#include "shell_fixture.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "run.hpp"

namespace brenvo::testing {

std::filesystem::path isolated_config_dir() {
  // The lambda runs only on the first call, so every test in the process shares one folder; the
  // removal below runs on each call, so no test sees windows saved by an earlier one.
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvo-shell-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return std::filesystem::path(pattern);
  }();
  std::filesystem::remove(window_state_file());
  return dir;
}

std::filesystem::path window_state_file() {
  return std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "app.quillmark.desktop" / ".window-state.json";
}

RunningShell::RunningShell(std::span<const std::string_view> version) {
  isolated_config_dir();
  auto context = build_context_on_thread(&run_context_builder, std::make_unique<fw::AssetTable>(fw::AssetTable::empty()));
  EXPECT_TRUE(context.has_value());
  app_.emplace(std::move(*context), &prepare_builder);
  EXPECT_TRUE(app_->app.has_value()) << app_->build_error->display();
  app_->start();
  version_.emplace(*app_->backend, version);
}

fw::headless::Reply RunningShell::call(const std::string& window, const std::string& command, const fw::Json& args) {
  return wait(window, send(window, command, args));
}

std::string RunningShell::send(const std::string& window, const std::string& command, const fw::Json& args) {
  return app_->send(window, command, args);
}

std::optional<fw::headless::Reply> RunningShell::answer_of(const std::string& window, const std::string& id) {
  return app_->answer_of(window, id);
}

fw::headless::Reply RunningShell::wait(const std::string& window, const std::string& id) {
  // Polls up to 10000 times at 1 ms, about ten seconds, draining the backend between checks so a
  // reply posted from another thread gets delivered; on timeout it records a failure and returns
  // an empty Reply.
  for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(10); waited += std::chrono::milliseconds(1)) {
    if (auto reply = app_->answer_of(window, id)) return *reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app_->backend->drain();
  }
  ADD_FAILURE() << "no reply to call " << id;
  return {};
}

}  // namespace brenvo::testing
