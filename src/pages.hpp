#pragma once
// The pages that the shell's windows show: all under the hosted application's origin.
#include <string>
#include <string_view>

#include "fw/error.hpp"
#include "fw/settings.hpp"
#include "fw/url.hpp"

namespace brenvo {

// BASE_URL followed by `suffix`, parsed as an absolute URL.
fw::Result<fw::Url> page_url(std::string_view suffix);

// A window source for an external page.
fw::WebviewUrl external_page(fw::Url url);

// Percent-encoding of a query value: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper case).
std::string encode_query_value(std::string_view value);

// The studio page of a session: "/zenth?session=" and the encoded id, without BASE_URL.
std::string session_route(std::string_view session_id);

}  // namespace brenvo
