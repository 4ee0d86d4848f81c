#pragma once
// The run's file scope, resolved on first use, shared by the file commands and by the application's
// ScopedFiles service (through which a core module reads a file that a page names).
#include <optional>
#include <string>
#include <string_view>

#include "../common/fd.hpp"
#include "fw/paths.hpp"
#include "fw/permissions.hpp"
#include "fw/scoped_files.hpp"
#include "scope.hpp"

namespace fw::plugins::fs {

class ScopedReader final : public ScopedFiles {
 public:
  // `record`: the global scope of "fs" (nothing admits no path); it outlives this reader.
  ScopedReader(const ScopeRecord* record, PathResolver resolver)
      : record_(record), resolver_(std::move(resolver)) {}

  // Resolved on the UI thread the first time; read-only afterwards, from any thread.
  [[nodiscard]] const FileScope& scope() const;

  [[nodiscard]] Result<std::string> read(std::string_view path, std::size_t limit) const override;

 private:
  const ScopeRecord* record_;
  PathResolver resolver_;
  mutable std::optional<FileScope> scope_;
};

// The regular file `at` names, opened relative to its folder without following a symlink (the walk
// followed every one; one there now appeared after the check) and without blocking on a FIFO.
Result<Fd> open_to_read(const ResolvedPath& at, std::string_view shown);
// The whole file, at most `limit` bytes of it; errors name the path as `shown`.
Result<std::string> read_whole(const ResolvedPath& at, std::string_view shown, std::size_t limit);
Error io_error(std::string_view what, std::string_view path, int error);

}  // namespace fw::plugins::fs
