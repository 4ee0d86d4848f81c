#pragma once
// Glob patterns, matched against the whole text: literals (case counts), "*" over any run, "?" for
// one character. Over window and web-view labels also "[...]" and "[!...]" classes and "\" to
// escape, on UTF-8 characters ("*" runs over "/" too). Over one file name component (the file
// scope splits paths into components itself) "*" and "?" alone, on bytes: a file name need not be
// UTF-8, and "[" and "\" are plain characters there. A pattern is compiled once and matched many
// times.
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"

namespace fw {

enum class GlobSyntax : unsigned char { Label, FileName };

class GlobPattern {
 public:
  static Result<GlobPattern> compile(std::string_view text, GlobSyntax syntax = GlobSyntax::Label);

  [[nodiscard]] bool matches(std::string_view label) const {
    if (shape_ == Shape::Exact) return label == text_;
    if (shape_ == Shape::Prefix) return label.starts_with(std::string_view(text_).substr(0, text_.size() - 1));
    return matches_tokens(label);
  }
  [[nodiscard]] const std::string& text() const { return text_; }

  // Patterns are equal when their source texts and syntaxes are.
  bool operator==(const GlobPattern& other) const { return text_ == other.text_ && syntax_ == other.syntax_; }

  struct Token;  // compiled form

 private:
  // A plain text, or a plain text followed by one "*" (most label patterns), compiles to a whole-text
  // or prefix test on text_ and needs no tokens.
  enum class Shape : unsigned char { Tokens, Exact, Prefix };
  [[nodiscard]] bool matches_tokens(std::string_view label) const;

  std::string text_;
  std::vector<Token> tokens_;
  Shape shape_ = Shape::Tokens;
  GlobSyntax syntax_ = GlobSyntax::Label;
};

struct GlobPattern::Token {
  enum class Kind { Literal, AnyRun, AnyOne, Class } kind;
  std::string literal;    // Literal: the text, UTF-8 (short ones need no heap)
  std::u32string ranges;  // Class: the members, as lo,hi pairs
  bool negated = false;
  bool operator==(const Token&) const = default;
};

}  // namespace fw
