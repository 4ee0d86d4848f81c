// Builds using the headless backend as their default (the unit tests) link this file's library.
#include "fw/headless.hpp"

namespace fw {
std::unique_ptr<Backend> make_default_backend() { return std::make_unique<headless::Backend>(); }
}  // namespace fw
