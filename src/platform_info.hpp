#pragma once
// What the page learns about the machine: operating system, architecture, the system's version
// text and the program's version.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brenvo {

struct PlatformInfo {
  std::string os;
  std::string arch;
  std::string version;
  std::string app_version;
  bool operator==(const PlatformInfo&) const = default;
};

// The operating system and processor architecture of this build.
std::string_view build_os();
std::string_view build_arch();

// The system's version command: "/bin/uname" "-sr" ("cmd" "/c" "ver" on Windows).
std::span<const std::string_view> version_command();

struct CommandOutput {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs `command` (program first: a path, or a bare name searched in PATH) with empty standard input
// and waits for it, with no time limit; nothing when it cannot be started or waited for.
std::optional<CommandOutput> run_command(std::span<const std::string_view> command);

// The version text from a command's run: its standard output as strict UTF-8, trimmed by the
// Unicode White_Space property; "unknown" when there was no run or the output is not UTF-8.
std::string version_text(const std::optional<CommandOutput>& run);

// Runs `command` afresh for the version text.
PlatformInfo get_platform_info(std::span<const std::string_view> command = version_command());

// {"os":...,"arch":...,"version":...,"app_version":...}, compact, in this order.
std::string write_platform_info_json(const PlatformInfo& info);

}  // namespace brenvo
