/*
 * Builds the addresses of the shell's pages: base_url with a suffix parsed as a URL, an external
 * window source around such a URL, and a session's studio route with its id percent-encoded.
 */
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

std::string encode_query_value(std::string_view value) { return fw::percent_encoded(value); }

std::string session_route(std::string_view session_id) {
  return "/zenth?session=" + encode_query_value(session_id);
}

}  // namespace brenvo
