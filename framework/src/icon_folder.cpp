/*
 * Writes and removes single files in a folder that must belong to the running user and be closed
 * to writes by group and others. check_icon_folder resolves a path with realpath and accepts it
 * only if it is the base folder or lies below it, and is such a folder. write_icon_file creates
 * the folder if absent, opens it without following a symlink, checks ownership on that open
 * descriptor, and then does every later step relative to the descriptor. It writes the bytes to a
 * temporary file with a random name in the same folder and renames it over the target, so readers
 * see either the old file or the complete new one. remove_icon_file unlinks only a regular file
 * owned by the user.
 */
#include "fw/icon_folder.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <random>

namespace fw {
namespace {

// Owns one file descriptor, where a negative value means none, and closes it in the destructor
// unless close() already ran; copying is deleted so no descriptor is closed twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Returns ::close's own result so a failed close reaches the caller, and sets fd_ to -1 so the
  // destructor does not close it a second time.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Error folder_error(std::string_view folder, std::string_view why) {
  return Error{ErrorKind::Other, "the folder `" + std::string(folder) + "` " + std::string(why)};
}

// On failure errno is left as realpath set it, and callers read it for their message.
std::optional<std::string> real_path(std::string_view path) {
  char resolved[PATH_MAX];
  if (::realpath(std::string(path).c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// A folder of this user's that no one else may write to.
Result<void> check_owned_folder(const struct stat& info, std::string_view shown) {
  if (!S_ISDIR(info.st_mode)) return std::unexpected(folder_error(shown, "is not a folder"));
  if (info.st_uid != ::geteuid()) return std::unexpected(folder_error(shown, "belongs to another user"));
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::unexpected(folder_error(shown, "may be written by other users"));
  return {};
}

// Refuses a name that could reach outside the folder or be cut short as a C string: empty, ".",
// "..", any "/", or an embedded NUL.
bool is_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// write may take fewer bytes than offered, so the loop goes on with the rest. EINTR retries; any
// other error returns false with errno still set for the caller.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// An empty identifier becomes "fw", so the result is "<base>/fw"; base is the resolver's RUNTIME
// folder, else GLib's user runtime directory.
std::string runtime_folder(const PathResolver& paths, std::string_view identifier) {
  std::string base = paths.folder("RUNTIME").value_or(g_get_user_runtime_dir());
  return base + "/" + std::string(identifier.empty() ? "fw" : identifier);
}

Result<std::string> check_icon_folder(std::string_view path, std::string_view within) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos)
    return std::unexpected(folder_error(path, "is not an absolute path"));
  auto folder = real_path(path);
  if (!folder)
    return std::unexpected(folder_error(path, std::string("cannot be used: ") + std::strerror(errno)));
  auto base = real_path(within);
  // Both paths are resolved first, and the prefix test appends "/", so with base "/r/a" the folder
  // "/r/ab" is refused while "/r/a" itself and "/r/a/x" pass.
  if (!base || (*folder != *base && !folder->starts_with(*base + "/")))
    return std::unexpected(
        folder_error(path, "is not inside the program's runtime folder `" + std::string(within) + "`"));
  struct stat info {};
  if (::lstat(folder->c_str(), &info) != 0)
    return std::unexpected(folder_error(path, std::string("cannot be used: ") + std::strerror(errno)));
  if (auto owned = check_owned_folder(info, path); !owned) return std::unexpected(owned.error());
  return *folder;
}

Result<void> write_icon_file(const std::string& folder, const std::string& name,
                             std::span<const std::uint8_t> bytes) {
  if (!is_file_name(name)) return fail(ErrorKind::Other, "`" + name + "` is not a file name");
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(folder_error(folder, std::string("cannot be made: ") + std::strerror(errno)));
  // O_NOFOLLOW refuses a symlink as the last component; the fstat below then checks the folder
  // that was actually opened, not whatever the path names later.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir)
    return std::unexpected(folder_error(folder, std::string("cannot be opened: ") + std::strerror(errno)));
  struct stat info {};
  if (::fstat(dir.get(), &info) != 0)
    return std::unexpected(folder_error(folder, std::string("cannot be used: ") + std::strerror(errno)));
  if (auto owned = check_owned_folder(info, folder); !owned) return std::unexpected(owned.error());

  const std::string shown = folder + "/" + name;
  auto io_error = [&](int error) {
    return Error{ErrorKind::Other, "cannot write `" + shown + "`: " + std::strerror(error)};
  };
  struct stat old {};
  // An existing entry must be this user's regular file, so a symlink or another user's file is
  // never replaced; ENOENT just means there is nothing to replace yet.
  if (::fstatat(dir.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid())
      return fail(ErrorKind::Other, "cannot write `" + shown + "`: it is not a file of this user's");
  } else if (errno != ENOENT) {
    return std::unexpected(io_error(errno));
  }

  // Each thread seeds its generator once. Up to 16 names such as ".a.png.new-123" are tried with
  // O_EXCL; only EEXIST moves on to the next name.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = "." + name + ".new-" + std::to_string(random() % 1000000000);
    fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return std::unexpected(io_error(errno));
  Descriptor file(fd);
  const bool written = write_all(file.get(), bytes);
  // errno is saved right after writing because close and renameat may change it. cause keeps the
  // write error when writing failed, and otherwise the errno of the close or rename that failed.
  const int error = errno;
  if (!written || file.close() != 0 || ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
    const int cause = written ? errno : error;
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return std::unexpected(io_error(cause));
  }
  return {};
}

// Returns silently for a bad name, a folder that cannot be opened, or an entry that is not this
// user's regular file.
void remove_icon_file(const std::string& folder, const std::string& name) {
  if (!is_file_name(name)) return;
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return;
  struct stat info {};
  if (::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
      info.st_uid == ::geteuid())
    ::unlinkat(dir.get(), name.c_str(), 0);
}

}  // namespace fw
