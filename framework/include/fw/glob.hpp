#pragma once
// Glob patterns over window and web-view labels, matched against the whole label: literals (case
// counts), "*" over any run (including "/"), "?" for one character, "[...]" and "[!...]" classes,
// "\" to escape. A pattern is compiled once and matched many times.
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"

namespace fw {

class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view text);

  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const { return text_; }

  // Patterns are equal when their source texts are.
  bool operator==(const GlobPattern& other) const { return text_ == other.text_; }

  struct Token;  // compiled form

 private:
  std::string text_;
  std::vector<Token> tokens_;
};

struct GlobPattern::Token {
  enum class Kind { Literal, AnyRun, AnyOne, Class } kind;
  std::u32string chars;  // Literal: the text; Class: the members, as ranges lo,hi pairs
  bool negated = false;
  bool operator==(const Token&) const = default;
};

}  // namespace fw
