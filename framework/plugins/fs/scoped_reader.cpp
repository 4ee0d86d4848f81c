/*
 * Opens and reads entries that resolve_path has located, relative to the folder descriptor it
 * holds, and builds ScopedReader's file scope on first use.
 */
#include "scoped_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "../common/bounded_read.hpp"

namespace fw::plugins::fs {

Error io_error(std::string_view what, std::string_view path, int error) {
  return Error{ErrorKind::Other, std::string(what) + " `" + std::string(path) + "`: " + std::strerror(error)};
}

Result<Fd> open_to_read(const ResolvedPath& at, std::string_view shown) {
  if (!at.exists()) return std::unexpected(io_error("cannot read", shown, ENOENT));
  // O_NOFOLLOW refuses a leaf that has become a symlink since it was resolved; O_NONBLOCK keeps a
  // FIFO from stalling the open.
  Fd fd(
      ::openat(at.folder.get(), at.leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return std::unexpected(io_error("cannot read", shown, errno));
  return fd;
}

Result<std::string> read_whole(const ResolvedPath& at, std::string_view shown, std::size_t limit) {
  auto fd = open_to_read(at, shown);
  if (!fd) return std::unexpected(fd.error());
  auto data = read_regular(fd->get(), limit);
  if (!data)
    return fail(ErrorKind::Other, "cannot read `" + std::string(shown) + "`: " + data.error().message);
  return data;
}

const FileScope& ScopedReader::scope() const {
  // Built on the first call and kept after that; with no record the scope admits nothing.
  if (!scope_) scope_ = record_ ? FileScope::from_record(*record_, resolver_) : FileScope();
  return *scope_;
}

Result<std::string> ScopedReader::read(std::string_view path, std::size_t limit) const {
  auto resolved = scope().admit(path);
  if (!resolved) return std::unexpected(resolved.error());
  return read_whole(*resolved, path, limit);
}

}  // namespace fw::plugins::fs
