#pragma once
// Replacing a file so that a reader sees the old contents or the new ones, never a mix: the new
// contents go to a temporary file in the same folder, are flushed to disk and renamed over the old
// file. A failure at any step removes the temporary file and leaves the old one whole.
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw::plugins {

// Writes `contents` to `path` (a file name inside an existing folder). An existing file keeps its
// permission bits; a new one gets 0666 less the process's umask.
Result<void> replace_file(const std::string& path, std::string_view contents);

}  // namespace fw::plugins
