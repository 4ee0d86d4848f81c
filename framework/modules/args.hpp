#pragma once
// Argument readers of the core modules beyond Invoke's own: optional texts and lists of texts, with
// the same invalid-args text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/invoke.hpp"
#include "fw/page_ref.hpp"

namespace fw::modules {

// "invalid args `KEY` for command `COMMAND`: DETAIL".
[[nodiscard]] Error invalid_args(const Invoke& call, std::string_view key, std::string_view detail);

// A text argument that may be missing or null.
[[nodiscard]] Result<std::optional<std::string>> optional_text_arg(const Invoke& call, std::string_view key);

// A required whole number from 0 to 2^53 - 1 (what a page's number holds exactly): ids and handles.
[[nodiscard]] Result<std::uint64_t> id_arg(const Invoke& call, std::string_view key);

// The page that made the call.
[[nodiscard]] inline PageRef caller(const Invoke& call) { return PageRef{call.webview(), call.page()}; }

// A required array of whole numbers from 0 to 255: the bytes of a file or of pixels.
[[nodiscard]] Result<std::vector<std::uint8_t>> bytes_arg(const Invoke& call, std::string_view key);

// A required array of texts.
[[nodiscard]] Result<std::vector<std::string>> text_list_arg(const Invoke& call, std::string_view key);

}  // namespace fw::modules
