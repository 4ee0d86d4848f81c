#include "pages.hpp"

#include "shell_constants.hpp"

namespace brenvo {

fw::Result<fw::Url> page_url(std::string_view suffix) {
  std::string text(base_url);
  text += suffix;
  return fw::Url::parse(text);
}

fw::WebviewUrl external_page(fw::Url url) {
  fw::WebviewUrl page;
  page.kind = fw::WebviewUrl::Kind::External;
  page.url = std::move(url);
  return page;
}

namespace {
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

std::string encode_query_value(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      fw::append_percent_encoded(out, c);
    }
  }
  return out;
}

std::string session_route(std::string_view session_id) {
  return "/zenth?session=" + encode_query_value(session_id);
}

}  // namespace brenvo
