#pragma once
// Semantic versions (major.minor.patch[-pre][+build]).
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "fw/error.hpp"

namespace fw {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;
  std::string build;

  static Result<SemVer> parse(std::string_view text);
  [[nodiscard]] std::string str() const;

  bool operator==(const SemVer&) const = default;
  // Precedence: build metadata is ignored; a pre-release sorts before its release.
  [[nodiscard]] std::strong_ordering compare(const SemVer& other) const;
};

}  // namespace fw
