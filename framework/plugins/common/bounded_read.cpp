#include "bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fd.hpp"

namespace fw::plugins {

Result<std::string> read_regular(int fd, std::size_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(ErrorKind::Other, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    return fail(ErrorKind::Other, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
  }
  auto too_large = [&] { return fail(ErrorKind::Other, "it is larger than " + std::to_string(limit) + " bytes"); };
  const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  if (size > limit) return too_large();

  // One byte more than the size says, so that a file that has grown is still read to its end in
  // one pass, and one more than the limit, so that a file over it is known without reading on.
  std::string data;
  auto capped = [&](std::size_t n) { return limit == no_size_limit ? n : std::min(n, limit + 1); };
  data.resize(capped(std::max<std::size_t>(size + 1, 4096)));
  std::size_t used = 0;
  while (true) {
    if (used == data.size()) {
      if (used > limit) break;
      data.resize(capped(data.size() * 2));
    }
    const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ErrorKind::Other, std::strerror(errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > limit) return too_large();
  data.resize(used);
  return data;
}

Result<std::string> read_bounded_regular_file(const std::string& path, std::size_t limit) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    const int error = errno;
    if (error == ENOENT) return fail(ErrorKind::Other, "cannot be read (missing or not accessible)");
    return fail(ErrorKind::Other, std::string("cannot be read: ") + std::strerror(error));
  }
  auto data = read_regular(fd.get(), limit);
  if (!data) return fail(data.error().kind, "cannot be read: " + data.error().message);
  return data;
}

}  // namespace fw::plugins
