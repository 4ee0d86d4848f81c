#pragma once
// Resolving an absolute path by descriptor: one walk from "/", one component at a time, each
// folder opened relative to the one before it without following a symlink (a symlink met on the
// way is read and its target walked in its place, as the system would). What the walk yields is the
// canonical path, to be checked against the file scope, together with a descriptor of the folder
// that holds the entry: the file commands then work relative to that descriptor, so that a folder
// of the path that is swapped for a symlink after the check cannot send them anywhere else.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "../common/fd.hpp"
#include "fw/error.hpp"

namespace fw::plugins::fs {

struct ResolvedPath {
  std::string canonical;  // absolute; no ".", ".." or symlink in it
  Fd folder;              // an O_PATH descriptor of the deepest existing folder on the way
  // The names below `folder` that do not exist yet (the rest of the path), in order; empty when the
  // path exists.
  std::vector<std::string> missing;
  std::string leaf;         // when the path exists: its entry's name in `folder` ("." for a folder walked into)
  struct stat info {};      // when the path exists: its entry (never a symlink: those are followed)
  [[nodiscard]] bool exists() const { return missing.empty(); }
  // The entry's name in `folder` when the path exists or only its last component is missing.
  [[nodiscard]] const std::string& name() const { return missing.empty() ? leaf : missing.front(); }
};

// Refuses (ErrorKind::Other) a relative path, a NUL byte, a file used as a folder, ".." after a
// folder that does not exist and a missing entry reached through a symlink (a write there would
// create the symlink's target wherever it points).
Result<ResolvedPath> resolve_path(std::string_view path);

}  // namespace fw::plugins::fs
