#pragma once
// The program's one boundary for reading the user's files. The file-access plugin gives the
// application its file scope as this service when it is initialised; a core module that reads a
// file a page names (an image from a path) asks it, so that one scope check decides for both.
#include <cstddef>
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw {

class ScopedFiles {
 public:
  virtual ~ScopedFiles() = default;
  // The contents of the regular file at `path` when the file scope admits it and it holds at most
  // `limit` bytes. The refusal of a path outside the scope is the file commands' own. Called on the
  // UI thread.
  [[nodiscard]] virtual Result<std::string> read(std::string_view path, std::size_t limit) const = 0;
};

}  // namespace fw
