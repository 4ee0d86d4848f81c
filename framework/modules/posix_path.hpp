#pragma once
// Path arithmetic under POSIX rules, on text alone: nothing here looks at the file system. "/" is
// the only separator; a run of separators counts as one.
#include <string>
#include <string_view>
#include <vector>

namespace fw::posix_path {

[[nodiscard]] bool is_absolute(std::string_view path);

// Drops "." components and empty ones, and folds "name/.." away; ".." above the root is the root,
// ".." at the front of a relative path stays. A trailing separator stays; "" becomes ".".
[[nodiscard]] std::string normalize(std::string_view path);

// The non-empty parts joined by "/", then normalised; nothing to join gives ".".
[[nodiscard]] std::string join(const std::vector<std::string>& parts);

// An absolute path: the parts from the right until one is absolute, in front of them `base` (an
// absolute folder, the current working folder for pages) when none is; normalised, no trailing
// separator.
[[nodiscard]] std::string resolve(const std::vector<std::string>& parts, std::string_view base);

// dirname(3): "/a/b/" -> "/a", "a" -> ".", "/" -> "/", "" -> ".".
[[nodiscard]] std::string dirname(std::string_view path);

// basename(3): "/a/b/" -> "b", "/" -> "/", "" -> "."; like basename(1), `suffix` is removed from
// the end of the name unless it is the whole name.
[[nodiscard]] std::string basename(std::string_view path, std::string_view suffix = {});

// The last component's extension from its last ".": "a/b.tar.gz" -> ".gz", "b." -> "."; a name
// without one, a name whose only "." leads it (".bashrc"), "." and ".." have none: "".
[[nodiscard]] std::string extname(std::string_view path);

}  // namespace fw::posix_path
