#include "platform_version.hpp"

#include <utility>

#include "shell_constants.hpp"

namespace brenvo {

namespace {

PlatformVersion* living = nullptr;

std::string reply_json(const std::string& version) {
  return write_platform_info_json(
      PlatformInfo{std::string(build_os()), std::string(build_arch()), version, std::string(app_version)});
}

}  // namespace

PlatformVersion::PlatformVersion(fw::Backend& backend, std::span<const std::string_view> command)
    : backend_(backend) {
  living = this;
  thread_ = std::thread([this, owned = std::vector<std::string>(command.begin(), command.end())] {
    const std::vector<std::string_view> argv(owned.begin(), owned.end());
    std::string version = version_text(run_command(argv));
    // The task runs on the UI thread, where `living` changes: a reading that has gone hears nothing.
    backend_.post([self = this, version = std::move(version)]() mutable {
      if (living == self) self->arrived(std::move(version));
    });
  });
}

PlatformVersion::~PlatformVersion() {
  if (thread_.joinable()) thread_.join();
  if (living == this) living = nullptr;
}

PlatformVersion* PlatformVersion::current() { return living; }

void PlatformVersion::answer(fw::Invoke call) {
  if (version_) call.resolve_json_text(reply_json(*version_));
  else waiting_.push_back(std::move(call));
}

void PlatformVersion::arrived(std::string version) {
  version_ = std::move(version);
  std::vector<fw::Invoke> waiting = std::move(waiting_);
  for (fw::Invoke& call : waiting) call.resolve_json_text(reply_json(*version_));
}

}  // namespace brenvo
