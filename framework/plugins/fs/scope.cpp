/*
 * Builds the file scope from a record's allow and deny entries and matches canonical paths against
 * it. Each entry is split into a folder, which is resolved to canonical form, and a glob tail;
 * both become one list of components. Matching splits the canonical path the same way and walks
 * the pattern and the names side by side. admit joins the two halves: resolve_path makes the
 * canonical form and allows decides on it.
 */
#include "scope.hpp"

namespace fw::plugins::fs {
namespace {

// Same split as in resolve.cpp: empty and "." components dropped, ".." kept; the views point into
// `path`, which must outlive them.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

Error not_allowed(std::string_view path, std::string_view why) {
  return Error{ErrorKind::Other, "path not allowed: `" + std::string(path) + "` " + std::string(why)};
}

}  // namespace

Result<std::string> canonical_path(std::string_view path) {
  auto resolved = resolve_path(path);
  if (!resolved) return std::unexpected(resolved.error());
  return std::move(resolved->canonical);
}

// Folder components are always literal, so a "*" in a resolved folder name matches only itself; in
// the glob part, only a whole "**" component becomes AnyDepth.
Result<PathPattern> PathPattern::compile(std::string_view folder, std::string_view glob) {
  PathPattern pattern;
  for (std::string_view part : components(folder)) pattern.components_.push_back({Component::Kind::Literal, std::string(part), {}});
  for (std::string_view part : components(glob)) {
    if (part == "..") return fail(ErrorKind::Other, "a file scope pattern may not hold \"..\"");
    if (part == "**") {
      pattern.components_.push_back({Component::Kind::AnyDepth, std::string(part), {}});
    } else if (part.find_first_of("*?") != std::string_view::npos) {
      auto wildcard = GlobPattern::compile(part, GlobSyntax::FileName);
      if (!wildcard) return std::unexpected(wildcard.error());
      pattern.components_.push_back({Component::Kind::Glob, std::string(part), std::move(*wildcard)});
    } else {
      pattern.components_.push_back({Component::Kind::Literal, std::string(part), {}});
    }
  }
  pattern.text_ = std::string(folder);
  if (!glob.empty()) pattern.text_ += (pattern.text_.empty() || pattern.text_.back() == '/' ? "" : "/") + std::string(glob);
  return pattern;
}

bool PathPattern::matches(std::string_view path, bool dotfiles) const {
  if (path.empty() || path.front() != '/') return false;
  const auto names = components(path);
  auto hidden = [&](std::string_view name) { return !dotfiles && !name.empty() && name.front() == '.'; };

  // Components are matched in a loop; only "**" backtracks, by recursion as deep as the pattern
  // holds "**" (a handful), whatever the length of the path.
  auto match = [&](auto&& self, std::size_t pi, std::size_t ni) -> bool {
    for (; pi < components_.size(); ++pi, ++ni) {
      const Component& c = components_[pi];
      if (c.kind == Component::Kind::AnyDepth) {
        for (std::size_t skip = ni;; ++skip) {
          if (self(self, pi + 1, skip)) return true;
          if (skip == names.size() || hidden(names[skip])) return false;
        }
      }
      if (ni >= names.size()) return false;
      if (c.kind == Component::Kind::Literal && names[ni] != c.text) return false;
      // A dot name passes a glob only if the pattern component starts with ".": ".*" matches
      // ".bashrc", but "*" does not.
      if (c.kind == Component::Kind::Glob &&
          ((hidden(names[ni]) && c.text.front() != '.') || !c.glob.matches(names[ni]))) {
        return false;
      }
    }
    return ni == names.size();
  };
  return match(match, 0, 0);
}

// An entry is skipped with no error if it lacks a string "path", if its variable cannot be split
// or resolved, if it is not absolute, or if its pattern fails to compile.
FileScope FileScope::from_record(const ScopeRecord& record, const PathResolver& resolver) {
  auto compile_all = [&](const std::vector<ScopeEntry>& entries, std::vector<PathPattern>& into) {
    for (const ScopeEntry& entry : entries) {
      if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
      auto split = resolver.split(entry["path"].get<std::string>());
      if (!split) continue;
      std::string folder;
      std::string glob = split->rest;
      if (split->folder.empty()) {
        if (glob.empty() || glob.front() != '/') continue;
      } else {
        // The variable's folder is made canonical too, so that it compares with the canonical
        // paths that matches receives.
        auto canonical = canonical_path(split->folder);
        if (!canonical) continue;
        folder = std::move(*canonical);
      }
      if (auto pattern = PathPattern::compile(folder, glob)) into.push_back(std::move(*pattern));
    }
  };
  FileScope scope;
  compile_all(record.allow, scope.allow_);
  compile_all(record.deny, scope.deny_);
  return scope;
}

bool FileScope::allows(std::string_view canonical) const {
  // Deny runs first and with dotfiles set, so one deny match refuses the path whatever the allow
  // patterns say.
  for (const PathPattern& deny : deny_) {
    if (deny.matches(canonical, true)) return false;
  }
  for (const PathPattern& allow : allow_) {
    if (allow.matches(canonical, false)) return true;
  }
  return false;
}

Result<ResolvedPath> FileScope::admit(std::string_view path) const {
  auto resolved = resolve_path(path);
  if (!resolved) return resolved;
  if (!allows(resolved->canonical)) return std::unexpected(not_allowed(path, "is outside the file scope"));
  return resolved;
}

}  // namespace fw::plugins::fs
