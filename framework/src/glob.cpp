#include "fw/glob.hpp"

#include <glib.h>

#include <optional>

namespace fw {
namespace {

// Decodes one UTF-8 code point at `pos` and advances past it; nothing on a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const gunichar c = g_utf8_get_char_validated(text.data() + pos, static_cast<gssize>(text.size() - pos));
  if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return std::nullopt;
  // GLib reads a NUL byte as the end of the text; a label may hold one.
  pos += c == 0 ? 1 : static_cast<std::size_t>(g_utf8_skip[static_cast<unsigned char>(text[pos])]);
  return static_cast<char32_t>(c);
}

std::unexpected<Error> reject(std::string_view text, std::string_view why) {
  return fail(ErrorKind::Other, "invalid glob pattern `" + std::string(text) + "`: " + std::string(why));
}

using Token = GlobPattern::Token;

bool class_matches(const Token& token, char32_t c) {
  bool inside = false;
  for (std::size_t i = 0; i + 1 < token.ranges.size(); i += 2) {
    if (token.ranges[i] <= c && c <= token.ranges[i + 1]) {
      inside = true;
      break;
    }
  }
  return inside != token.negated;
}

// The member of a class at `pos`, an escaped one included; nothing at the end or on bad UTF-8.
std::optional<char32_t> class_member(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  auto c = next_code_point(text, pos);
  if (c && *c == U'\\') {
    if (pos >= text.size()) return std::nullopt;
    c = next_code_point(text, pos);
  }
  return c;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view text, GlobSyntax syntax) {
  GlobPattern pattern;
  pattern.text_ = std::string(text);
  pattern.syntax_ = syntax;
  const bool file_name = syntax == GlobSyntax::FileName;
  const auto special = text.find_first_of(file_name ? "*?" : "*?[\\");
  if (special == std::string_view::npos || (special + 1 == text.size() && text[special] == '*')) {
    std::size_t pos = 0;
    while (!file_name && pos < text.size())
      if (!next_code_point(text, pos)) return reject(text, "not valid UTF-8");
    pattern.shape_ = special == std::string_view::npos ? Shape::Exact : Shape::Prefix;
    return pattern;
  }
  auto& tokens = pattern.tokens_;
  // Each wildcard or class ends a literal, so this bounds the token count: one allocation.
  std::size_t specials = 0;
  for (char c : text) specials += c == '*' || c == '?' || c == '[';
  tokens.reserve(2 * specials + 1);

  const auto literal = [&](std::string_view bytes) {
    if (tokens.empty() || tokens.back().kind != Token::Kind::Literal) tokens.push_back(Token{Token::Kind::Literal, {}, {}, false});
    tokens.back().literal += bytes;
  };
  const auto any_run = [&] {
    // A run of "*" is one wildcard; over labels "**" means nothing more.
    if (tokens.empty() || tokens.back().kind != Token::Kind::AnyRun) tokens.push_back(Token{Token::Kind::AnyRun, {}, {}, false});
  };

  if (file_name) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      if (text[pos] == '*') any_run();
      else if (text[pos] == '?') tokens.push_back(Token{Token::Kind::AnyOne, {}, {}, false});
      else literal(text.substr(pos, 1));
    }
    return pattern;
  }

  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    auto c = next_code_point(text, pos);
    if (!c) return reject(text, "not valid UTF-8");
    switch (*c) {
      case U'*':
        any_run();
        break;
      case U'?':
        tokens.push_back(Token{Token::Kind::AnyOne, {}, {}, false});
        break;
      case U'\\': {
        if (pos >= text.size()) return reject(text, "a trailing escape");
        const std::size_t escaped = pos;
        if (!next_code_point(text, pos)) return reject(text, "not valid UTF-8");
        literal(text.substr(escaped, pos - escaped));
        break;
      }
      case U'[': {
        Token cls{Token::Kind::Class, {}, {}, false};
        if (pos < text.size() && text[pos] == '!') {
          cls.negated = true;
          ++pos;
        }
        bool closed = false;
        for (bool first = true; pos < text.size(); first = false) {
          // "]" first in the class is a member; later it closes the class.
          if (text[pos] == ']' && !first) {
            ++pos;
            closed = true;
            break;
          }
          auto lo = class_member(text, pos);
          if (!lo) break;
          char32_t hi = *lo;
          // "a-z" is a range; a "-" before the closing bracket is a member of its own.
          if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
            ++pos;
            auto end = class_member(text, pos);
            if (!end) break;
            if (*end < *lo) return reject(text, "a character range out of order");
            hi = *end;
          }
          cls.ranges.push_back(*lo);
          cls.ranges.push_back(hi);
        }
        if (!closed) return reject(text, "an unclosed character class");
        tokens.push_back(std::move(cls));
        break;
      }
      default:
        literal(text.substr(start, pos - start));
    }
  }
  return pattern;
}

bool GlobPattern::matches_tokens(std::string_view label) const {
  // One character of the label at `at`, advancing past it: a byte of a file name, a code point of
  // a label; nothing on malformed UTF-8.
  const auto next = [&](std::size_t& at) -> std::optional<char32_t> {
    if (syntax_ == GlobSyntax::FileName) return static_cast<unsigned char>(label[at++]);
    return next_code_point(label, at);
  };
  // Greedy matching with one backtrack point: the latest "*" and the label position it resumes at.
  std::size_t t = 0;    // token index
  std::size_t pos = 0;  // byte offset into the label
  std::optional<std::size_t> star_token;
  std::size_t star_pos = 0;

  while (true) {
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::AnyRun) {
      star_token = t++;
      star_pos = pos;
      continue;
    }
    if (t == tokens_.size() && pos == label.size()) return true;

    if (t < tokens_.size()) {
      const Token& token = tokens_[t];
      if (token.kind == Token::Kind::Literal) {
        if (label.substr(pos).starts_with(token.literal)) {
          pos += token.literal.size();
          ++t;
          continue;
        }
      } else if (pos < label.size()) {
        std::size_t after = pos;
        auto c = next(after);
        if (!c) return false;
        if (token.kind == Token::Kind::AnyOne || class_matches(token, *c)) {
          pos = after;
          ++t;
          continue;
        }
      }
    }
    // Mismatch: let the latest "*" swallow one more character, or fail.
    if (!star_token || star_pos >= label.size()) return false;
    if (!next(star_pos)) return false;
    pos = star_pos;
    t = *star_token + 1;
  }
}

}  // namespace fw
