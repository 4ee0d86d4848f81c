#include "fw/plugins/fs.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "../common/atomic_file.hpp"
#include "fw/app.hpp"
#include "scope.hpp"

namespace fw::plugins::fs {
namespace {

Error io_error(std::string_view what, std::string_view path, int error) {
  return Error{ErrorKind::Io, std::string(what) + " `" + std::string(path) + "`: " + std::strerror(error)};
}

// The whole contents of a regular file. Opened without following a final symlink (the path is
// canonical, so one there appeared after the check) and without blocking on a FIFO.
Result<std::string> read_whole(const std::string& path, std::string_view shown) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(io_error("cannot read", shown, errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(io_error("cannot read", shown, error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(ErrorKind::Io, "cannot read `" + std::string(shown) + "`: " +
                                   (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file"));
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(io_error("cannot read", shown, error));
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool option_flag(const Invoke& call, const char* key) {
  const Json* options = call.find_arg("options");
  if (options == nullptr || !options->is_object()) return false;
  auto it = options->find(key);
  return it != options->end() && it->is_boolean() && it->get<bool>();
}

class FsPlugin final : public Plugin {
 public:
  explicit FsPlugin(std::optional<PathResolver> resolver) : resolver_(std::move(resolver)) {}

  [[nodiscard]] std::string_view name() const override { return "fs"; }

  Result<void> initialize(AppHandle& app, const Json& settings) override {
    (void)settings;
    if (!resolver_) resolver_ = PathResolver::system(app.context().settings.appIdentifier);
    return {};
  }

  // The commands that pages are granted; every other file command is not served.
  bool handle(Invoke& call) override {
    const std::string_view command = call.plugin_command();
    Result<Json> (FsPlugin::*run)(const Invoke&, const std::string&, const std::string&) = nullptr;
    if (command == "exists") run = &FsPlugin::exists;
    else if (command == "mkdir") run = &FsPlugin::mkdir;
    else if (command == "read_file") run = &FsPlugin::read_file;
    else if (command == "read_text_file") run = &FsPlugin::read_text_file;
    else if (command == "write_text_file") run = &FsPlugin::write_text_file;
    else return false;

    auto path = call.text_arg("path");
    if (!path) {
      call.reject(path.error().display());
      return true;
    }
    auto canonical = scope(call).admit(*path);
    if (!canonical) {
      call.reject(canonical.error().display());
      return true;
    }
    call.answer((this->*run)(call, *path, *canonical));
    return true;
  }

 private:
  // The scope never changes during a run; it is resolved on first use.
  const FileScope& scope(const Invoke& call) {
    if (!scope_) {
      auto record = call.app().global_scope("fs");
      scope_ = record ? FileScope::from_record(*record, *resolver_) : FileScope();
    }
    return *scope_;
  }

  Result<Json> exists(const Invoke&, const std::string& shown, const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return Json(true);
    if (errno == ENOENT || errno == ENOTDIR) return Json(false);
    return std::unexpected(io_error("cannot look at", shown, errno));
  }

  Result<Json> mkdir(const Invoke& call, const std::string& shown, const std::string& path) {
    if (!option_flag(call, "recursive")) {
      if (::mkdir(path.c_str(), 0777) != 0) return std::unexpected(io_error("cannot create folder", shown, errno));
      return Json(nullptr);
    }
    // Every folder made on the way must lie inside the scope as well.
    std::vector<std::string> chain;
    for (std::string at = path; at != "/";) {
      struct stat info {};
      if (::stat(at.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return fail(ErrorKind::Io, "cannot create folder `" + shown + "`: `" + at + "` is not a folder");
        break;
      }
      chain.push_back(at);
      const auto slash = at.rfind('/');
      at = slash == 0 ? "/" : at.substr(0, slash);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!scope(call).allows(*it)) {
        return fail(ErrorKind::Scope, "path not allowed: `" + *it + "` is outside the file scope");
      }
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
        return std::unexpected(io_error("cannot create folder", *it, errno));
      }
    }
    return Json(nullptr);
  }

  Result<Json> read_file(const Invoke&, const std::string& shown, const std::string& path) {
    auto data = read_whole(path, shown);
    if (!data) return std::unexpected(data.error());
    Json bytes = Json::array();
    for (unsigned char c : *data) bytes.push_back(c);
    return bytes;
  }

  Result<Json> read_text_file(const Invoke&, const std::string& shown, const std::string& path) {
    auto data = read_whole(path, shown);
    if (!data) return std::unexpected(data.error());
    if (!g_utf8_validate_len(data->data(), data->size(), nullptr)) {
      return fail(ErrorKind::Io, "cannot read `" + shown + "` as text: it is not valid UTF-8");
    }
    return Json(std::move(*data));
  }

  Result<Json> write_text_file(const Invoke& call, const std::string& shown, const std::string& path) {
    auto contents = call.text_arg("contents");
    if (!contents) return std::unexpected(contents.error());
    std::string data;
    if (option_flag(call, "append")) {
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0) {
        auto old = read_whole(path, shown);
        if (!old) return std::unexpected(old.error());
        data = std::move(*old);
      }
    }
    data += *contents;
    if (auto written = replace_file(path, data); !written) return std::unexpected(written.error());
    return Json(nullptr);
  }

  std::optional<PathResolver> resolver_;
  std::optional<FileScope> scope_;
};

}  // namespace

std::unique_ptr<Plugin> init(std::optional<PathResolver> resolver) {
  return std::make_unique<FsPlugin>(std::move(resolver));
}

}  // namespace fw::plugins::fs
