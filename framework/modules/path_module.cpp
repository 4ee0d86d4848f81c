// The `path` module. Every command but resolve_directory works on the page's text alone.
#include "fw/modules/path.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "args.hpp"
#include "fw/app.hpp"
#include "posix_path.hpp"

namespace fw::modules::path {
namespace {

// A POSIX path never holds a NUL byte; one in a page's text is refused rather than cut short later.
Result<void> check_text(const Invoke& call, std::string_view key, std::string_view path) {
  // An empty success means the text has no NUL; `key` names the offending argument in the error
  // the page sees.
  if (path.find('\0') != std::string_view::npos)
    return std::unexpected(invalid_args(call, key, "a path cannot contain a NUL byte"));
  return {};
}

// A required text argument that may hold no NUL. An error from text_arg, such as a missing or
// non-text argument, is passed on unchanged.
Result<std::string> path_arg(const Invoke& call, std::string_view key) {
  auto text = call.text_arg(key);
  if (!text) return std::unexpected(text.error());
  if (auto ok = check_text(call, key, *text); !ok) return std::unexpected(ok.error());
  return std::move(*text);
}

// Reads the "paths" list and checks every element. The first element holding a NUL fails the whole
// call, and the error is reported under "paths" whichever element it was.
Result<std::vector<std::string>> paths_arg(const Invoke& call) {
  auto parts = text_list_arg(call, "paths");
  if (!parts) return std::unexpected(parts.error());
  for (const auto& part : *parts)
    if (auto ok = check_text(call, "paths", part); !ok) return std::unexpected(ok.error());
  return std::move(*parts);
}

// getcwd fails with ERANGE while the buffer is too small, so the buffer doubles from 256 bytes. At
// 1048576 bytes (1 << 20) the check still passes and one last try at 2097152 is made; a failure
// after that, or any other errno, ends with an error.
Result<std::string> working_folder() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20))
      return fail(ErrorKind::Other, "cannot resolve a relative path: the current folder is unknown (" +
                                     std::string(std::strerror(errno)) + ")");
    buffer.resize(buffer.size() * 2);
  }
  // getcwd writes a NUL-terminated string into a larger buffer, so strlen trims the unused zero
  // bytes at the end.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// The page's base-directory keys ("home", "appconfig", ...) are the resolver's variable names in
// lower case.
std::optional<std::string_view> variable_of(std::string_view directory) {
  // Only ASCII lower-case letters are accepted, so "home" becomes "HOME", while "Home" or
  // "app_config" give nullopt at once.
  std::string upper;
  for (char c : directory) {
    if (c < 'a' || c > 'z') return std::nullopt;
    upper += static_cast<char>(c - 'a' + 'A');
  }
  auto known = std::find(PathResolver::variables.begin(), PathResolver::variables.end(), upper);
  if (known == PathResolver::variables.end()) return std::nullopt;
  // The view refers to the entry in PathResolver::variables, not to the local `upper`, so it stays
  // valid after this function returns.
  return *known;
}

class PathModule final : public Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "path"; }

  // Returns false for a command it does not know and leaves that call unanswered; for every known
  // command the answer, success or error, is sent here.
  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    Result<Json> answer;
    if (command == "resolve_directory") answer = resolve_directory(call);
    else if (command == "resolve") answer = resolve(call);
    else if (command == "join") answer = join(call);
    else if (command == "normalize") answer = on_path(call, posix_path::normalize);
    else if (command == "dirname") answer = on_path(call, posix_path::dirname);
    else if (command == "extname") answer = on_path(call, posix_path::extname);
    else if (command == "is_absolute") answer = on_path(call, posix_path::is_absolute);
    else if (command == "basename") answer = basename(call);
    else return false;
    call.answer(answer);
    return true;
  }

 private:
  // The directory name is checked before the path, so an unknown base directory is reported first.
  // A missing or empty path answers the folder itself; otherwise the path is joined under the
  // folder and normalised by posix_path::join.
  Result<Json> resolve_directory(const Invoke& call) const {
    auto directory = call.text_arg("directory");
    if (!directory) return std::unexpected(directory.error());
    auto variable = variable_of(*directory);
    if (!variable)
      return std::unexpected(invalid_args(call, "directory", "unknown base directory `" + *directory + "`"));
    auto below = optional_text_arg(call, "path");
    if (!below) return std::unexpected(below.error());
    if (*below)
      if (auto ok = check_text(call, "path", **below); !ok) return std::unexpected(ok.error());
    auto folder = call.app().paths().folder(*variable);
    if (!folder)
      return fail(ErrorKind::Other, "the base directory `" + *directory + "` names no folder on this system");
    if (!*below || (*below)->empty()) return Json(std::move(*folder));
    return Json(posix_path::join({std::move(*folder), std::move(**below)}));
  }

  // `op` returns text or a bool, and either is turned into Json. Only the required "path" argument
  // is read.
  template <class Op>
  static Result<Json> on_path(const Invoke& call, Op op) {
    auto path = path_arg(call, "path");
    if (!path) return std::unexpected(path.error());
    return Json(op(*path));
  }

  static Result<Json> join(const Invoke& call) {
    auto parts = paths_arg(call);
    if (!parts) return std::unexpected(parts.error());
    return Json(posix_path::join(*parts));
  }

  static Result<Json> resolve(const Invoke& call) {
    auto parts = paths_arg(call);
    if (!parts) return std::unexpected(parts.error());
    // The working folder is asked for only when no part is absolute.
    std::string base = "/";
    auto absolute = [](const std::string& part) { return posix_path::is_absolute(part); };
    if (std::none_of(parts->begin(), parts->end(), absolute)) {
      auto cwd = working_folder();
      if (!cwd) return std::unexpected(cwd.error());
      base = std::move(*cwd);
    }
    return Json(posix_path::resolve(*parts, base));
  }

  // A missing or null "ext" becomes an empty suffix, which posix_path::basename leaves unapplied.
  static Result<Json> basename(const Invoke& call) {
    auto path = path_arg(call, "path");
    if (!path) return std::unexpected(path.error());
    auto ext = optional_text_arg(call, "ext");
    if (!ext) return std::unexpected(ext.error());
    return Json(posix_path::basename(*path, ext->value_or("")));
  }
};

}  // namespace

std::unique_ptr<Plugin> init() { return std::make_unique<PathModule>(); }

}  // namespace fw::modules::path
