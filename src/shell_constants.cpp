/*
 * Defines base_url from the build-time macro BRENVO_BASE_URL.
 */
#include "shell_constants.hpp"

namespace brenvo {

const std::string_view base_url = BRENVO_BASE_URL;

}  // namespace brenvo
