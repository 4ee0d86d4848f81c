/*
 * Replaces a file by writing a temporary file beside it and renaming that over the target, with
 * every step relative to one folder descriptor. replace_file_at first checks the existing entry
 * without following symlinks, then creates a temporary file with a unique name. It copies the old
 * permission bits and owner onto it, writes and flushes the data, and renames it over the target.
 * After the temporary file exists, abandon removes it on any failure. replace_file only splits a
 * path and opens its folder.
 */
#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "fd.hpp"

namespace fw::plugins {
namespace {

Error io_error(std::string_view shown, int error) {
  return Error{ErrorKind::Other, "cannot write `" + std::string(shown) + "`: " + std::strerror(error)};
}

std::string temp_name(const std::string& name) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // Names are "." plus the file name plus ".tmp-" and up to eight digits, from a generator that
  // each thread seeds once.
  return "." + name + ".tmp-" + std::to_string(random() % 100000000);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Whether the permission bits that apply to this process allow writing. The bits are read as
// they would be for an unprivileged process: root, which the kernel lets write anything, does not
// overwrite a file that was made read-only either.
bool writable_by_its_bits(const struct stat& info) {
  // The first class that matches decides, as the kernel does: an owner without the user write bit
  // is refused even when the group bit is set.
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (info.st_gid == ::getegid()) return (info.st_mode & S_IWGRP) != 0;
  gid_t groups[256];
  // At most 256 supplementary groups are checked; if getgroups fails it returns -1 and the loop is
  // skipped.
  const int count = ::getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == info.st_gid) return (info.st_mode & S_IWGRP) != 0;
  }
  return (info.st_mode & S_IWOTH) != 0;
}

}  // namespace

Result<void> replace_file_at(int folder, const std::string& name, std::string_view contents, std::string_view shown) {
  struct stat old {};
  bool had_old = false;
  // AT_SYMLINK_NOFOLLOW makes a symlink at `name` count as a non-regular file instead of the file
  // it points to.
  if (::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    had_old = true;
    if (!S_ISREG(old.st_mode)) {
      return fail(ErrorKind::Other, "cannot write `" + std::string(shown) + "`: " +
                                     (S_ISDIR(old.st_mode) ? "it is a folder" : "it is not a regular file"));
    }
    if (!writable_by_its_bits(old) || ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(ErrorKind::Other, "cannot write `" + std::string(shown) + "`: the file is read-only");
    }
  } else if (errno != ENOENT) {
    return std::unexpected(io_error(shown, errno));
  }

  std::string temp;
  Fd fd;
  // O_EXCL makes creation fail when the name exists. Only that case retries with a new name, up to
  // 16 times; any other error stops at once.
  for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
    temp = temp_name(name);
    fd.reset(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return std::unexpected(io_error(shown, errno));

  auto abandon = [&](int error) {
    fd.reset();
    ::unlinkat(folder, temp.c_str(), 0);
    return std::unexpected(io_error(shown, error));
  };
  if (had_old) {
    // The old bits are set before any data is written, and fchmod is not affected by the umask.
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return abandon(errno);
    (void)::fchown(fd.get(), old.st_uid, old.st_gid);  // allowed to root only, or to the same owner
  }
  if (!write_all(fd.get(), contents)) return abandon(errno);
  // The data reaches disk before the rename, so after a crash the name holds either the old
  // contents or all of the new ones.
  if (::fsync(fd.get()) != 0) return abandon(errno);
  // The close result is checked because a write error can first be reported there.
  if (fd.close() != 0) return abandon(errno);
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) return abandon(errno);
  // The rename itself is durable only once the folder is flushed too.
  if (Fd flush(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); flush) ::fsync(flush.get());
  return {};
}

Result<void> replace_file(const std::string& path, std::string_view contents) {
  const auto slash = path.rfind('/');
  // "notes.txt" uses ".", "/notes.txt" uses "/", and "a/b/notes.txt" uses "a/b".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  Fd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return std::unexpected(io_error(path, errno));
  return replace_file_at(dir.get(), name, contents, path);
}

}  // namespace fw::plugins
