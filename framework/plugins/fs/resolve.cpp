/*
 * Turns an absolute path into a canonical one by walking it from "/" with O_PATH descriptors, one
 * component at a time. Components wait in a queue. A symlink met on the way is never entered: it
 * is read, and its target's components go to the front of the queue, starting again from "/" when
 * the target is absolute. The `names` vector mirrors the folder held in `at`, so joining it gives
 * the canonical path at any point. The walk ends at the last component, at the first one that does
 * not exist (it and the rest become `missing`), or at a folder walked into.
 */
#include "resolve.hpp"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>

namespace fw::plugins::fs {
namespace {

constexpr int max_symlinks = 40;  // as the system's own lookup

struct Part {
  std::string name;
  bool from_link = false;  // the component came from a symlink's target
};

// Splits on "/" and drops empty and "." components but keeps "..", which needs the folder on disk;
// the parts go in front of what is pending, in order, so a target "a//./b" before pending [c]
// gives [a, b, c].
void push_components(std::deque<Part>& into, std::string_view path, bool from_link) {
  std::deque<Part> parts;
  while (!path.empty()) {
    const auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back({std::string(part), from_link});
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  into.insert(into.begin(), parts.begin(), parts.end());
}

Error not_allowed(std::string_view path, std::string_view why) {
  return Error{ErrorKind::Other, "path not allowed: `" + std::string(path) + "` " + std::string(why)};
}

Error cannot_resolve(std::string_view path, int error) {
  return Error{ErrorKind::Other, "cannot resolve `" + std::string(path) + "`: " + std::strerror(error)};
}

// The target of the symlink `name` in `folder`, or nothing with errno set (EINVAL: not a symlink).
std::optional<std::string> read_link(int folder, const std::string& name) {
  // readlinkat cuts a long target short without saying so; a result that fills the buffer may have
  // been cut, so it is read again into a buffer twice as large.
  std::string target(256, '\0');
  while (true) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// {"home", "u"} gives "/home/u"; no names gives "/".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += "/" + name;
  return out.empty() ? "/" : out;
}

// push_components drops a trailing "/" or ".", so this flag is what keeps the demand that the
// final entry be a folder.
bool names_a_folder(std::string_view path) {
  return path.ends_with('/') || path.ends_with("/.") || path.ends_with("/..");
}

}  // namespace

Result<ResolvedPath> resolve_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::unexpected(not_allowed(path, "is not an absolute path"));
  if (path.find('\0') != std::string_view::npos) return std::unexpected(not_allowed(path, "holds a NUL byte"));
  // The system takes no longer path; refusing it here also bounds all the work done on one.
  if (path.size() >= PATH_MAX) {
    return fail(ErrorKind::Other, "cannot resolve a path of " + std::to_string(path.size()) + " bytes: " +
                                   std::strerror(ENAMETOOLONG));
  }

  std::deque<Part> pending;
  push_components(pending, path, false);
  bool folder_wanted = names_a_folder(path);
  std::vector<std::string> names;  // of the folder `at`, from "/"
  Fd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!at) return std::unexpected(cannot_resolve(path, errno));
  int links = 0;

  auto follow = [&](const std::string& target) -> Result<void> {
    // Every link followed counts, wherever it lies in the path; the 41st gives ELOOP.
    if (++links > max_symlinks) return std::unexpected(cannot_resolve(path, ELOOP));
    if (target.empty()) return std::unexpected(cannot_resolve(path, ENOENT));
    // A relative target is walked from `at`, which is still the folder holding the link, since the
    // link itself was never entered.
    if (target.front() == '/') {
      at.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!at) return std::unexpected(cannot_resolve(path, errno));
      names.clear();
    }
    // Only a link that is the last component passes its target's trailing "/" on to the final
    // folder check.
    if (pending.empty() && names_a_folder(target)) folder_wanted = true;
    push_components(pending, target, true);
    return {};
  };

  ResolvedPath out;
  while (!pending.empty()) {
    Part part = std::move(pending.front());
    pending.pop_front();
    // ".." opens the parent of the held descriptor, so it goes up from where a symlink actually
    // led, not by trimming the text of the path.
    if (part.name == "..") {
      if (names.empty()) continue;  // "/.." is "/"
      Fd up(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up) return std::unexpected(cannot_resolve(path, errno));
      at = std::move(up);
      names.pop_back();
      continue;
    }

    if (!pending.empty()) {
      // A folder on the way: one openat, which also tells a symlink or a file by ENOTDIR.
      Fd next(::openat(at.get(), part.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (next) {
        at = std::move(next);
        names.push_back(std::move(part.name));
        continue;
      }
      const int error = errno;
      // ENOTDIR means a symlink or a file; read_link tells the two apart by failing on the file.
      if (error == ENOTDIR) {
        auto target = read_link(at.get(), part.name);
        if (!target) return std::unexpected(not_allowed(path, "uses a file as a folder"));
        if (auto followed = follow(*target); !followed) return std::unexpected(followed.error());
        continue;
      }
      // ENOENT falls through to the handling of a missing path below.
      if (error != ENOENT) return std::unexpected(cannot_resolve(path, error));
    } else {
      // The last component: its entry, not followed.
      struct stat info {};
      if (::fstatat(at.get(), part.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) {
          auto target = read_link(at.get(), part.name);
          if (!target) return std::unexpected(cannot_resolve(path, errno));
          if (auto followed = follow(*target); !followed) return std::unexpected(followed.error());
          continue;
        }
        // For "/home/u/notes.txt/" the entry exists but is a file, so it is refused.
        if (folder_wanted && !S_ISDIR(info.st_mode)) return std::unexpected(not_allowed(path, "uses a file as a folder"));
        // Found: `folder` holds the entry, `leaf` is its name there, and `canonical` ends with it.
        names.push_back(part.name);
        out.canonical = joined(names);
        out.folder = std::move(at);
        out.leaf = std::move(part.name);
        out.info = info;
        return out;
      }
      if (errno != ENOENT) return std::unexpected(cannot_resolve(path, errno));
    }

    // `part` does not exist: neither does anything after it.
    pending.push_front(std::move(part));
    // Example: "/home/u/new/sub" with only /home/u existing gives canonical "/home/u/new/sub",
    // folder /home/u and missing [new, sub].
    for (const Part& rest : pending) {
      if (rest.name == "..") {
        return std::unexpected(not_allowed(path, "goes up (\"..\") through a folder that does not exist"));
      }
      if (rest.from_link) return std::unexpected(not_allowed(path, "passes through a symbolic link that points nowhere"));
      names.push_back(rest.name);
      out.missing.push_back(rest.name);
    }
    out.canonical = joined(names);
    out.folder = std::move(at);
    return out;
  }

  // The path ends in a folder that was walked into ("/", or a trailing "..").
  if (::fstat(at.get(), &out.info) != 0) return std::unexpected(cannot_resolve(path, errno));
  // A leaf of "." lets openat on `folder` reach the folder itself.
  out.canonical = joined(names);
  out.folder = std::move(at);
  out.leaf = ".";
  return out;
}

}  // namespace fw::plugins::fs
