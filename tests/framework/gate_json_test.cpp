/*
 * Checks that parse_json_limited refuses text over its byte or nesting limit with set messages,
 * reports malformed text as a parse error, and otherwise returns the parsed value.
 */
#include <gtest/gtest.h>

#include "fw/json.hpp"

namespace fw {
namespace {

TEST(ParseJsonLimited, RefusesTextsOverTheLimits) {
  struct Case {
    std::string text;
    JsonLimits limits;
    std::optional<std::string> error;  // nothing: accepted
  };
  // Limits are given as bytes, then depth. "[1,2,3,45]" is exactly 10 bytes and passes, while the
  // 11-byte text fails. Objects and arrays each count a level, so "[[[[]]]]" and the mixed object
  // both sit at depth 4. The 200,000-byte case fits its 1<<20 byte limit and fails only on depth.
  // A plain string needs no depth, so a limit of 0 passes it.
  const Case cases[] = {
      {"[1,2,3,4]", {10, 8}, std::nullopt},
      {"[1,2,3,45]", {10, 8}, std::nullopt},  // exactly the byte limit
      {"[1,2,3,456]", {10, 8}, "request too large: 11 bytes (limit 10)"},
      {"[[[[]]]]", {100, 4}, std::nullopt},  // exactly the depth limit
      {R"({"a":{"b":[{}]}})", {100, 4}, std::nullopt},
      {"[[[[[]]]]]", {100, 4}, "request nested too deeply (limit 4)"},
      {R"({"a":{"b":[{"c":[]}]}})", {100, 4}, "request nested too deeply (limit 4)"},
      {std::string(100'000, '['), {}, "request nested too deeply (limit 128)"},
      {std::string(100'000, '[') + std::string(100'000, ']'), {1u << 20, 128}, "request nested too deeply (limit 128)"},
      {"\"plain\"", {100, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto result = parse_json_limited(c.text, c.limits);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, *c.error);
    } else {
      EXPECT_TRUE(result) << result.error().message;
    }
  }
}

TEST(ParseJsonLimited, ReportsTheParseError) {
  // The cases are an unclosed object, trailing text, empty text, a string with a byte that is
  // never valid UTF-8, single-quoted keys, and a number too large for a double.
  for (std::string_view text : {"{", "[1] x", "", "\"\xff\"", "{'a':1}", "[21e308]"}) {
    SCOPED_TRACE(text);
    auto result = parse_json_limited(text);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("parse error"), std::string::npos) << result.error().message;
  }
}

TEST(ParseJsonLimited, BuildsTheValue) {
  auto result = parse_json_limited(R"({"b":[1,2.5,"x"],"a":null})");
  ASSERT_TRUE(result);
  // The comparison ignores key order, so the value matches one written with its keys in another
  // order.
  EXPECT_EQ(*result, Json::parse(R"({"a":null,"b":[1,2.5,"x"]})"));
}

}  // namespace
}  // namespace fw
