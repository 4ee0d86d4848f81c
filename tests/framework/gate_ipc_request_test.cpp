/*
 * Checks that parse_ipc_request reads a request's id, command and body, where the body comes
 * either from JSON args or from base64 bytes. It also checks the exact message for each malformed
 * request and for the size and nesting limits.
 */
#include <gtest/gtest.h>

#include "fw/ipc_request.hpp"

namespace fw {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ParseIpcRequest, ReadsCommandIdAndBody) {
  struct Case {
    const char* text;
    InvokeBody body;
  };
  // A missing or null args gives an empty object, and args that are not an object are kept as they
  // are. bytes is decoded as padded base64: "AAEC/w==" gives 0, 1, 2, 255, and "" gives no bytes.
  const Case cases[] = {
      {R"({"id":"7","cmd":"open_window","args":{"label":"a","width":800}})", Json{{"label", "a"}, {"width", 800}}},
      {R"({"id":"7","cmd":"open_window"})", Json::object()},
      {R"({"id":"7","cmd":"open_window","args":null})", Json::object()},
      // arguments that are not an object go on: a command reads no key from them
      {R"({"id":"7","cmd":"open_window","args":[1,2]})", Json::array({1, 2})},
      {R"({"id":"7","cmd":"open_window","args":"x"})", Json("x")},
      {R"({"id":"7","cmd":"open_window","bytes":"AAEC/w=="})", Bytes{0, 1, 2, 255}},
      {R"({"id":"7","cmd":"open_window","bytes":"AAE="})", Bytes{0, 1}},
      {R"({"id":"7","cmd":"open_window","bytes":""})", Bytes{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto request = parse_ipc_request(c.text);
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->cmd, "open_window");
    EXPECT_EQ(request->id, "7");
    EXPECT_EQ(request->body, c.body);
  }
}

TEST(ParseIpcRequest, SaysWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  // cmd and id must both be text, and null does not count. args and bytes together are refused
  // even when empty. bytes must be padded base64 whose length is a multiple of four, so "AAE" is
  // refused, along with a character outside the alphabet, "A===", padding in the middle, and an
  // embedded newline.
  const Case cases[] = {
      {R"({"id":"7","args":{}})", "the request has no text `cmd`"},
      {R"({"id":"7","cmd":7})", "the request has no text `cmd`"},
      {R"({"cmd":"x"})", "the request has no text `id`"},
      {R"({"cmd":"x","id":null})", "the request has no text `id`"},
      {R"(["cmd","id"])", "the request is not a JSON object"},
      {R"({"cmd":"x","id":"1","args":{},"bytes":""})", "the request has both `args` and `bytes`"},
      {R"({"cmd":"x","id":"1","bytes":[1]})", "the request's `bytes` is not a text"},
      {R"({"cmd":"x","id":"1","bytes":"AAE"})", "the request's `bytes` is not valid base64"},
      {R"({"cmd":"x","id":"1","bytes":"AA!C"})", "the request's `bytes` is not valid base64"},
      {R"({"cmd":"x","id":"1","bytes":"A==="})", "the request's `bytes` is not valid base64"},
      {R"({"cmd":"x","id":"1","bytes":"AA=A"})", "the request's `bytes` is not valid base64"},
      {R"({"cmd":"x","id":"1","bytes":"AA\nA"})", "the request's `bytes` is not valid base64"},
      {R"({"cmd":"x","id":"1","args":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "request nested too deeply (limit 128)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto request = parse_ipc_request(c.text);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().message, c.error);
  }
}

TEST(ParseIpcRequest, AppliesTheSizeLimit) {
  // The limits are 10 bytes and depth 8. The request text is 20 bytes, so it fails on size.
  auto request = parse_ipc_request(R"({"cmd":"x","id":"1"})", JsonLimits{10, 8});
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error().message, "request too large: 20 bytes (limit 10)");
}

}  // namespace
}  // namespace fw
