#pragma once
// The framework's own version, which pages read through the `app` module beside the application's.
#include <string_view>

namespace fw {

inline constexpr std::string_view framework_version = "1.0.0";

}  // namespace fw
