#pragma once
// get_platform_info without blocking the UI thread: every call gets the system's version text from a
// run of the version command that starts after the call came, on a thread of its own, and is
// answered when that run ends (through the backend's queue, on the UI thread). Calls that come while
// a run is under way wait for the next one, so one run at a time serves any number of calls.
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fw/invoke.hpp"
#include "fw/runtime.hpp"
#include "platform_info.hpp"

namespace brenvo {

class PlatformVersion {
 public:
  // At most one lives at a time. `backend` outlives it.
  explicit PlatformVersion(fw::Backend& backend, std::span<const std::string_view> command = version_command());
  ~PlatformVersion();  // waits for a run under way; calls still waiting get no answer from it
  PlatformVersion(const PlatformVersion&) = delete;
  PlatformVersion& operator=(const PlatformVersion&) = delete;

  // The one that lives now, or null.
  static PlatformVersion* current();

  // Answers `call` with the PlatformInfo JSON object once a run that started after it has ended.
  void answer(fw::Invoke call);

 private:
  void start_run();
  void run_ended(std::string version);

  fw::Backend& backend_;
  std::vector<std::string> command_;
  std::vector<fw::Invoke> next_run_;  // calls for the run after the one under way
  std::vector<fw::Invoke> this_run_;  // calls that the run under way answers
  bool running_ = false;
  std::thread thread_;
};

}  // namespace brenvo
