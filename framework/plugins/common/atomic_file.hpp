#pragma once
// Replacing a file so that a reader sees the old contents or the new ones, never a mix: the new
// contents go to a temporary file in the same folder, are flushed to disk and renamed over the old
// file, all relative to one descriptor of that folder, so that nothing done to the folder's path
// meanwhile can send the file, or leave the temporary file, anywhere else. A failure at any step
// removes the temporary file and leaves the old one whole.
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw::plugins {

// Writes `contents` to the entry `name` of the open folder `folder`; `shown` names the file in
// errors. An existing file must be a regular file that its owner's permission bits (or its group's
// or everyone's, for another user) let this process write: a read-only file is not replaced, even
// where the process could replace it. It keeps its permission bits and, where the process may set
// them, its owner and group; a new file gets 0666 less the process's umask.
Result<void> replace_file_at(int folder, const std::string& name, std::string_view contents, std::string_view shown);

// The same for `path` (a file name inside an existing folder), the folder opened once.
Result<void> replace_file(const std::string& path, std::string_view contents);

}  // namespace fw::plugins
