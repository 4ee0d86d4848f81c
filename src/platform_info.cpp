/*
 * Reports where the program runs: the OS and architecture fixed at compile time, the OS version
 * read from a short system command, and the app version, all written as a four-field JSON object.
 * The version is taken from the command's standard output. It is used only when it is valid UTF-8,
 * and it is trimmed of Unicode white space. A failed run or invalid output gives "unknown".
 */
#include "platform_info.hpp"

#include <gio/gio.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>
#include <vector>

#include "fw/glib_owner.hpp"
#include "fw/json.hpp"
#include "shell_constants.hpp"

namespace brenvo {

std::string_view build_os() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

std::string_view build_arch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

std::span<const std::string_view> version_command() {
#if defined(_WIN32)
  static constexpr std::array<std::string_view, 3> command{"cmd", "/c", "ver"};
#else
  // The system's own program, never one that comes first on PATH.
  static constexpr std::array<std::string_view, 2> command{"/bin/uname", "-sr"};
#endif
  // The array is static, so the returned span stays valid after the function returns.
  return command;
}

namespace {

struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

std::string bytes_text(GBytes* bytes) {
  // A null GBytes gives an empty string. The size comes from the GBytes itself, so embedded NUL
  // bytes are kept.
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return std::string(data ? data : "", size);
}

// Strict UTF-8. GLib's validator stops at a NUL byte, which is valid UTF-8, so it checks the text
// between NULs.
bool valid_utf8(std::string_view text) {
  // Each part between NULs is checked on its own: "a\0b" checks "a", then "b".
  while (!text.empty()) {
    const auto nul = text.find('\0');
    const std::string_view part = text.substr(0, nul);
    if (!g_utf8_validate(part.data(), static_cast<gssize>(part.size()), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

// `text` is valid UTF-8 (a NUL byte counts as one character).
std::string trim_white_space(std::string_view text) {
  // begin starts past the end, meaning not yet found. In the end it marks the first non-blank
  // character and end the point just after the last one, so " 5.15\n" becomes "5.15" and text that
  // is all blank becomes empty.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char* p = text.data() + at;
    const std::size_t next = static_cast<std::size_t>(g_utf8_next_char(p) - text.data());
    if (!u_hasBinaryProperty(static_cast<UChar32>(g_utf8_get_char(p)), UCHAR_WHITE_SPACE)) {
      if (begin == text.size()) begin = at;
      end = next;
    }
    at = next;
  }
  if (begin >= end) return {};
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::optional<CommandOutput> run_command(std::span<const std::string_view> command) {
  // Pipes stdout and stderr and reads both with g_subprocess_communicate, which drains them
  // together. The result is nullopt when spawning or reading fails, but a nonzero exit status
  // still returns output.
  if (command.empty()) return std::nullopt;
  std::vector<std::string> owned(command.begin(), command.end());
  std::vector<const char*> argv;
  for (const auto& arg : owned) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  fw::glib::OwnedError error;
  const fw::glib::Object<GSubprocess> process(g_subprocess_newv(
      argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
      error.out()));
  if (!process) return std::nullopt;
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  const bool done = g_subprocess_communicate(process.get(), nullptr, nullptr, &out, &err, error.out());
  // The buffers are taken over right after communicate, so they are freed on the failure return as
  // well.
  std::unique_ptr<GBytes, BytesUnref> out_owner(out), err_owner(err);
  if (!done) return std::nullopt;
  CommandOutput result;
  result.status = g_subprocess_get_status(process.get());
  result.out = bytes_text(out);
  result.err = bytes_text(err);
  return result;
}

std::string version_text(const std::optional<CommandOutput>& run) {
  // A failed run or output that is not UTF-8 gives "unknown", while empty or all-blank output
  // gives an empty string.
  if (!run || !valid_utf8(run->out)) return "unknown";
  return trim_white_space(run->out);
}

PlatformInfo get_platform_info(std::span<const std::string_view> command) {
  return PlatformInfo{std::string(build_os()), std::string(build_arch()), version_text(run_command(command)),
                      std::string(app_version)};
}

std::string write_platform_info_json(const PlatformInfo& info) {
  const auto text = [](const std::string& value) {
    // error_handler_t::replace turns invalid UTF-8 in a value into U+FFFD instead of throwing, and
    // an indent of -1 writes compact JSON.
    return fw::Json(value).dump(-1, ' ', false, fw::Json::error_handler_t::replace);
  };
  return "{\"os\":" + text(info.os) + ",\"arch\":" + text(info.arch) + ",\"version\":" + text(info.version) +
         ",\"app_version\":" + text(info.app_version) + "}";
}

}  // namespace brenvo
