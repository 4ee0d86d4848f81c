#pragma once
// The AppContext as one JSON document: records as objects with their fields in order, every ordered
// map as an array in its own order. context-dump prints it; the context tests compare it.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fw/context.hpp"

namespace brenvo {

using OrderedJson = nlohmann::ordered_json;

OrderedJson context_to_json(const fw::AppContext& context);

// The gate's answer for one call from the page at `page_url`: "admitted N" (N admitted grants, 0
// where the call needs none) or the rejection text.
std::string check_answer(const fw::AppContext& context, std::string_view command, std::string_view window,
                         std::string_view webview, std::string_view page_url);

}  // namespace brenvo
