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

  [[nodiscard]] bool matches(std::string_view label) const {
    if (shape_ == Shape::Exact) return label == text_;
    if (shape_ == Shape::Prefix) return label.starts_with(std::string_view(text_).substr(0, text_.size() - 1));
    return matches_tokens(label);
  }
  [[nodiscard]] const std::string& text() const { return text_; }

  // Patterns are equal when their source texts are.
  bool operator==(const GlobPattern& other) const { return text_ == other.text_; }

  struct Token;  // compiled form

 private:
  // A plain text, or a plain text followed by one "*" (most label patterns), compiles to a whole-text
  // or prefix test on text_ and needs no tokens.
  enum class Shape : unsigned char { Tokens, Exact, Prefix };
  [[nodiscard]] bool matches_tokens(std::string_view label) const;

  std::string text_;
  std::vector<Token> tokens_;
  Shape shape_ = Shape::Tokens;
};

struct GlobPattern::Token {
  enum class Kind { Literal, AnyRun, AnyOne, Class } kind;
  std::string literal;    // Literal: the text, UTF-8 (short ones need no heap)
  std::u32string ranges;  // Class: the members, as lo,hi pairs
  bool negated = false;
  bool operator==(const Token&) const = default;
};

}  // namespace fw
