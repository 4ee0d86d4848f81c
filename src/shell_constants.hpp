#pragma once
// Fixed texts of the shell.
#include <string_view>

namespace brenvo {

// The hosted application's origin (scheme and host, no trailing slash), set by the build.
extern const std::string_view base_url;

inline constexpr std::string_view product_name = "Brenvo Racing Analytics";
inline constexpr std::string_view app_version = "1.0.3";
inline constexpr std::string_view log_target = "brenvo_desktop_lib";

}  // namespace brenvo
