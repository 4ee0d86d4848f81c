#pragma once
// The system's version text for get_platform_info, read once per run on a thread of its own, so that
// the UI thread never waits for the version command. While one lives, get_platform_info answers from
// it: at once when the text is there, otherwise as soon as it arrives (through the backend's queue,
// on the UI thread).
#include <optional>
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
  // Starts reading; at most one lives at a time. `backend` outlives it.
  explicit PlatformVersion(fw::Backend& backend, std::span<const std::string_view> command = version_command());
  ~PlatformVersion();  // waits for the reading thread; calls still waiting get no answer from it
  PlatformVersion(const PlatformVersion&) = delete;
  PlatformVersion& operator=(const PlatformVersion&) = delete;

  // The one that lives now, or null.
  static PlatformVersion* current();

  // Answers `call` with the PlatformInfo JSON object, now or once the version text is there.
  void answer(fw::Invoke call);

 private:
  void arrived(std::string version);

  fw::Backend& backend_;
  std::optional<std::string> version_;
  std::vector<fw::Invoke> waiting_;
  std::thread thread_;
};

}  // namespace brenvo
