#pragma once
// The file name a download is saved under, from the name that its response or page suggests.
#include <string>
#include <string_view>

namespace fw {

// A plain file name: path separators ("/", "\") become "_", control characters are dropped,
// blanks and dots at the start go (no hidden file, no "." or ".."), invalid UTF-8 is replaced,
// and the name is cut to at most max_download_name_bytes on a character boundary, keeping its
// extension. "download" when nothing is left.
inline constexpr std::size_t max_download_name_bytes = 200;
[[nodiscard]] std::string clean_download_name(std::string_view suggested);

// The candidate names for a cleaned name when it is taken: n = 0 is the name itself, then
// "report (1).csv", "report (2).csv" ... (the number goes before the extension).
[[nodiscard]] std::string numbered_download_name(std::string_view name, unsigned n);

}  // namespace fw
