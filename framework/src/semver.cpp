/*
 * Parses, prints and orders semantic versions. parse first cuts the build part after the first
 * '+', then the pre-release part after the first '-' in what remains, and checks each part's
 * identifiers. The core must then be exactly three decimal numbers, with no leading zeros, that
 * fit in 64 bits. compare orders by the core, then by pre-release, and ignores build.
 */
#include "fw/semver.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <vector>

namespace fw {
namespace {

std::unexpected<Error> reject(std::string_view text, std::string_view why) {
  return fail(ErrorKind::Other, "invalid semantic version `" + std::string(text) + "`: " + std::string(why));
}

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = s.find('.', start);
    // Adjacent or trailing dots yield empty parts, for example "1..2" gives "1", "", "2". The
    // callers reject these.
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// Dot-separated identifiers of a pre-release or build part; numeric pre-release identifiers carry
// no leading zero.
std::optional<std::string_view> check_identifiers(std::string_view s, bool numeric_rule) {
  for (auto part : split_dots(s)) {
    if (part.empty()) return "an empty identifier";
    if (!std::all_of(part.begin(), part.end(), is_identifier_char)) return "a character outside [0-9A-Za-z-]";
    // "0" passes, but "01" fails only in a pre-release. A build identifier of "01" is allowed.
    if (numeric_rule && is_digits(part) && part.size() > 1 && part[0] == '0') return "a leading zero";
  }
  return std::nullopt;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  std::string_view rest = text;
  SemVer v;
  // Build is split off first, so a dash inside it stays there: "1.0.0+x-y" has build "x-y" and no
  // pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    rest = rest.substr(0, plus);
    if (auto why = check_identifiers(v.build, false)) return reject(text, *why);
  }
  // Only the first dash splits, so "1.0.0-a-b" has pre-release "a-b".
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    rest = rest.substr(0, dash);
    if (auto why = check_identifiers(v.pre, true)) return reject(text, *why);
  }
  const auto core = split_dots(rest);
  if (core.size() != 3) return reject(text, "not major.minor.patch");
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto part = core[i];
    if (!is_digits(part)) return reject(text, "a version number that is not a decimal number");
    if (part.size() > 1 && part[0] == '0') return reject(text, "a leading zero");
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
    // from_chars fails on overflow, so "18446744073709551616" is rejected as too large.
    if (ec != std::errc{} || end != part.data() + part.size()) return reject(text, "a number too large");
  }
  return v;
}

std::string SemVer::str() const {
  // Empty pre and build parts are left out. parse rejects an empty part after '-' or '+', so a
  // parsed version prints back to its text.
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) s += "-" + pre;
  if (!build.empty()) s += "+" + build;
  return s;
}

std::strong_ordering SemVer::compare(const SemVer& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0)
    return c;
  // A version without a pre-release ranks higher, so 1.0.0-a < 1.0.0. Two versions without one are
  // equal here.
  if (pre.empty() || other.pre.empty()) return pre.empty() <=> other.pre.empty();
  const auto a = split_dots(pre);
  const auto b = split_dots(other.pre);
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool an = is_digits(a[i]);
    const bool bn = is_digits(b[i]);
    if (an && bn) {
      // Equal lengths without leading zeros compare as numbers do.
      if (auto c = a[i].size() <=> b[i].size(); c != 0) return c;
      if (auto c = a[i] <=> b[i]; c != 0) return c;
    } else if (an != bn) {
      // Numeric identifiers rank below alphanumeric ones, so "1" < "a".
      return an ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = a[i] <=> b[i]; c != 0) {
      return c;
    }
  }
  // When every shared identifier is equal, the longer list wins: "a" < "a.1".
  return a.size() <=> b.size();
}

}  // namespace fw
