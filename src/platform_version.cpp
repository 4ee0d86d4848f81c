/*
 * Implements the one-run-at-a-time queue. answer adds calls to next_run_. start_run moves them
 * into this_run_ and runs the version command on a worker thread. The worker posts run_ended to
 * the backend's queue, which answers that batch and starts another run if calls arrived meanwhile.
 */
#include "platform_version.hpp"

#include <utility>

#include "shell_constants.hpp"

namespace brenvo {

namespace {

// Read and written only on the UI thread by posted tasks, the constructor and the destructor. A
// task that runs after its instance was destroyed finds a different value and does nothing.
PlatformVersion* living = nullptr;

std::string reply_json(const std::string& version) {
  return write_platform_info_json(
      PlatformInfo{std::string(build_os()), std::string(build_arch()), version, std::string(app_version)});
}

}  // namespace

PlatformVersion::PlatformVersion(fw::Backend& backend, std::span<const std::string_view> command)
    : backend_(backend), command_(command.begin(), command.end()) {
  living = this;
}

PlatformVersion::~PlatformVersion() {
  if (thread_.joinable()) thread_.join();
  if (living == this) living = nullptr;
}

PlatformVersion* PlatformVersion::current() { return living; }

void PlatformVersion::answer(fw::Invoke call) {
  next_run_.push_back(std::move(call));
  // running_ stays true from start_run until run_ended, so calls that arrive in between only join
  // next_run_.
  if (!running_) start_run();
}

void PlatformVersion::start_run() {
  if (thread_.joinable()) thread_.join();  // the last run has ended: its result is being handled
  this_run_ = std::move(next_run_);
  next_run_.clear();
  running_ = true;
  thread_ = std::thread([this] {
    const std::vector<std::string_view> argv(command_.begin(), command_.end());
    std::string version = version_text(run_command(argv));
    // The task runs on the UI thread, where `living` changes: a reader that has gone hears nothing.
    backend_.post([self = this, version = std::move(version)]() mutable {
      if (living == self) self->run_ended(std::move(version));
    });
  });
}

void PlatformVersion::run_ended(std::string version) {
  running_ = false;
  std::vector<fw::Invoke> answered = std::move(this_run_);
  this_run_.clear();
  for (fw::Invoke& call : answered) call.resolve_json_text(reply_json(version));
  if (!next_run_.empty()) start_run();
}

}  // namespace brenvo
