#pragma once
// The file scope: which paths the file commands may touch.
//
// A path is made canonical before it is matched (absolute, "." and ".." and symlinks resolved, for
// a path that does not exist yet too), so that no spelling of a path reaches outside the folders
// that the patterns name. Patterns match whole components: "*" and "?" within one component, "**"
// any number of components, including none ("$HOME/**" admits the home folder itself). As in
// glob(7), a wildcard matches no component that begins with "." unless the pattern component spells
// the dot itself, so dotfiles and dot-folders stay outside an allow pattern. Deny patterns match
// dot components too: a deny list never admits less than it says.
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"
#include "fw/glob.hpp"
#include "fw/paths.hpp"
#include "fw/permissions.hpp"
#include "resolve.hpp"

namespace fw::plugins::fs {

// The canonical form of an absolute path (resolve_path's): for a path that does not exist, its
// deepest existing ancestor resolved and the rest appended, which must hold no ".." and must not
// pass through a symlink that points nowhere.
Result<std::string> canonical_path(std::string_view path);

class PathPattern {
 public:
  // `folder`: components taken literally (a resolved path variable, already canonical); `glob`:
  // components with wildcards, after it. Fails on "." or ".." in the glob part.
  static Result<PathPattern> compile(std::string_view folder, std::string_view glob);

  // Whether the canonical absolute `path` matches; `dotfiles` lets wildcards match dot components.
  [[nodiscard]] bool matches(std::string_view path, bool dotfiles) const;

  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  struct Component {
    enum class Kind { Literal, Glob, AnyDepth } kind;
    std::string text;
    GlobPattern glob;  // Glob: the component's pattern, over the bytes of one file name
  };
  std::vector<Component> components_;
  std::string text_;
};

class FileScope {
 public:
  FileScope() = default;  // admits nothing
  // The record's {"path": pattern} values with their variables resolved; a pattern whose variable
  // names no folder here, or that is not absolute once resolved, is left out (it admits nothing).
  static FileScope from_record(const ScopeRecord& record, const PathResolver& resolver);

  // Whether a canonical path is admitted: some allow pattern matches and no deny pattern does.
  [[nodiscard]] bool allows(std::string_view canonical) const;

  // Resolves `path` and checks its canonical form; the refusal names the path as given. The file
  // commands then work relative to the result's folder descriptor.
  [[nodiscard]] Result<ResolvedPath> admit(std::string_view path) const;

 private:
  std::vector<PathPattern> allow_;
  std::vector<PathPattern> deny_;
};

}  // namespace fw::plugins::fs
