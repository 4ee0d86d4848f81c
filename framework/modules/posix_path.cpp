/*
 * Implements the text-only path operations declared in posix_path.hpp, with no shared state.
 * normalize does the real work: join concatenates the non-empty parts and hands them to it, and
 * resolve chooses which parts count, joins them and then strips trailing separators. dirname and
 * basename first trim trailing separators through the local helper, and extname works on the name
 * that basename returns.
 */
#include "posix_path.hpp"

#include <algorithm>
#include <iterator>

namespace fw::posix_path {
namespace {

std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.back() == '/';
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  // The `<=` lets the last segment be visited. For "a/b", "a" is taken from 0 to 1, then "b" from
  // 2 to 3; start then becomes 4, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." removes a kept name. In an absolute path it is dropped at the root, so "/.." is "/".
      // In a relative path it is kept when there is nothing to remove, so "../../a" stays as it
      // is.
      if (!kept.empty() && kept.back() != "..") kept.pop_back();
      else if (!absolute) kept.push_back(part);
      continue;
    }
    kept.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  if (out.empty()) out = ".";
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view base) {
  // The last absolute part sets aside everything before it.
  auto absolute = [](const std::string& part) { return is_absolute(part); };
  auto last_absolute = std::find_if(parts.rbegin(), parts.rend(), absolute);
  std::vector<std::string> kept;
  if (last_absolute == parts.rend()) {
    kept.emplace_back(base);
    kept.insert(kept.end(), parts.begin(), parts.end());
  } else {
    // prev(base()) turns the reverse iterator into a forward one on the absolute part itself. For
    // {"a","/b","c"} this keeps {"/b","c"}, which gives "/b/c".
    kept.assign(std::prev(last_absolute.base()), parts.end());
  }
  // normalize keeps a trailing separator, and it is stripped here: "/a/" becomes "/a", while "/"
  // stays.
  return std::string(without_trailing_separators(join(kept)));
}

std::string dirname(std::string_view path) {
  path = without_trailing_separators(path);
  if (path.empty()) return ".";
  if (path == "/") return "/";
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at index 0 keeps the root, so "/a" gives "/". The second trim handles runs: for "a//b"
  // the text before the last slash is "a/", which becomes "a".
  return std::string(without_trailing_separators(path.substr(0, slash == 0 ? 1 : slash)));
}

std::string basename(std::string_view path, std::string_view suffix) {
  path = without_trailing_separators(path);
  if (path.empty()) return ".";
  if (path == "/") return "/";
  // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix))
    name.remove_suffix(suffix.size());
  return std::string(name);
}

std::string extname(std::string_view path) {
  const std::string name = basename(path);
  if (name == "/" || name == "." || name == "..") return "";
  const auto dot = name.rfind('.');
  // A dot at index 0 is a leading dot, as in ".bashrc", and gives no extension.
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot);
}

}  // namespace fw::posix_path
