#include "atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace fw::plugins {
namespace {

std::string errno_text(int error) { return std::strerror(error); }

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string temp_name(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string folder = folder_of(path);
  const std::string base = path.substr(path.rfind('/') + 1);
  return (folder == "/" ? "" : folder) + "/." + base + ".tmp-" + std::to_string(random() % 100000000);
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

}  // namespace

Result<void> replace_file(const std::string& path, std::string_view contents) {
  struct stat old {};
  const bool had_old = ::stat(path.c_str(), &old) == 0;
  if (had_old && !S_ISREG(old.st_mode)) return fail(ErrorKind::Io, "not a regular file: " + path);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = temp_name(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(ErrorKind::Io, "cannot write " + path + ": " + errno_text(errno));

  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(ErrorKind::Io, "cannot write " + path + ": " + errno_text(error));
  };
  if (had_old && ::fchmod(fd, old.st_mode & 07777) != 0) return abandon(errno);
  if (!write_all(fd, contents)) return abandon(errno);
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(ErrorKind::Io, "cannot write " + path + ": " + errno_text(error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return fail(ErrorKind::Io, "cannot write " + path + ": " + errno_text(error));
  }
  // The rename itself is durable only once the folder is flushed too.
  if (int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace fw::plugins
