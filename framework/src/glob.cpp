#include "fw/glob.hpp"

#include <optional>

namespace fw {
namespace {

// Decodes one UTF-8 code point at `pos` and advances it; nothing on a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < smallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  pos += length;
  return cp;
}

std::unexpected<Error> reject(std::string_view text, std::string_view why) {
  return fail(ErrorKind::Other, "invalid glob pattern `" + std::string(text) + "`: " + std::string(why));
}

using Token = GlobPattern::Token;

bool class_matches(const Token& token, char32_t c) {
  bool inside = false;
  for (std::size_t i = 0; i + 1 < token.chars.size(); i += 2) {
    if (token.chars[i] <= c && c <= token.chars[i + 1]) {
      inside = true;
      break;
    }
  }
  return inside != token.negated;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
  GlobPattern pattern;
  pattern.text_ = std::string(text);
  auto& tokens = pattern.tokens_;
  const auto literal = [&](char32_t c) {
    if (tokens.empty() || tokens.back().kind != Token::Kind::Literal)
      tokens.push_back(Token{Token::Kind::Literal, {}, false});
    tokens.back().chars.push_back(c);
  };

  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = next_code_point(text, pos);
    if (!c) return reject(text, "not valid UTF-8");
    switch (*c) {
      case U'*':
        // Runs of "*" are one wildcard; "**" means nothing more over labels.
        if (tokens.empty() || tokens.back().kind != Token::Kind::AnyRun)
          tokens.push_back(Token{Token::Kind::AnyRun, {}, false});
        break;
      case U'?':
        tokens.push_back(Token{Token::Kind::AnyOne, {}, false});
        break;
      case U'\\': {
        if (pos >= text.size()) return reject(text, "a trailing escape");
        auto escaped = next_code_point(text, pos);
        if (!escaped) return reject(text, "not valid UTF-8");
        literal(*escaped);
        break;
      }
      case U'[': {
        Token cls{Token::Kind::Class, {}, false};
        if (pos < text.size() && text[pos] == '!') {
          cls.negated = true;
          ++pos;
        }
        bool first = true;
        bool closed = false;
        while (pos < text.size()) {
          auto lo = next_code_point(text, pos);
          if (!lo) return reject(text, "not valid UTF-8");
          if (*lo == U']' && !first) {
            closed = true;
            break;
          }
          first = false;
          if (*lo == U'\\') {
            if (pos >= text.size()) break;
            lo = next_code_point(text, pos);
            if (!lo) return reject(text, "not valid UTF-8");
          }
          char32_t hi = *lo;
          // "a-z" is a range; a "-" before the closing bracket is a member of its own.
          if (pos + 1 < text.size() && text[pos] == '-' && text[pos + 1] != ']') {
            ++pos;
            auto end = next_code_point(text, pos);
            if (!end) return reject(text, "not valid UTF-8");
            if (*end == U'\\') {
              if (pos >= text.size()) break;
              end = next_code_point(text, pos);
              if (!end) return reject(text, "not valid UTF-8");
            }
            if (*end < *lo) return reject(text, "a character range out of order");
            hi = *end;
          }
          cls.chars.push_back(*lo);
          cls.chars.push_back(hi);
        }
        if (!closed) return reject(text, "an unclosed character class");
        tokens.push_back(std::move(cls));
        break;
      }
      default:
        literal(*c);
    }
  }
  return pattern;
}

bool GlobPattern::matches(std::string_view label) const {
  // Greedy matching with one backtrack point: the latest "*" and the label position it resumes at.
  std::size_t t = 0;  // token index
  std::size_t lit = 0;  // position inside a literal token
  std::size_t pos = 0;  // byte offset into the label
  std::optional<std::size_t> star_token;
  std::size_t star_pos = 0;

  while (true) {
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::AnyRun) {
      star_token = t;
      star_pos = pos;
      ++t;
      lit = 0;
      continue;
    }
    if (t == tokens_.size() && pos == label.size()) return true;

    bool step_ok = false;
    if (t < tokens_.size() && pos < label.size()) {
      std::size_t next = pos;
      auto c = next_code_point(label, next);
      if (!c) return false;
      const Token& token = tokens_[t];
      switch (token.kind) {
        case Token::Kind::Literal:
          step_ok = token.chars[lit] == *c;
          break;
        case Token::Kind::AnyOne:
          step_ok = true;
          break;
        case Token::Kind::Class:
          step_ok = class_matches(token, *c);
          break;
        case Token::Kind::AnyRun:
          break;
      }
      if (step_ok) {
        pos = next;
        if (token.kind == Token::Kind::Literal && ++lit < token.chars.size()) continue;
        ++t;
        lit = 0;
        continue;
      }
    }
    // Mismatch: let the latest "*" swallow one more character, or fail.
    if (!star_token || star_pos >= label.size()) return false;
    std::size_t next = star_pos;
    if (!next_code_point(label, next)) return false;
    star_pos = next;
    pos = star_pos;
    t = *star_token + 1;
    lit = 0;
  }
}

}  // namespace fw
