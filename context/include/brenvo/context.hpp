#pragma once
// The application context of Brenvo Desktop, made from the constant tables generated at build time.
#include <memory>
#include <stdexcept>

#include "fw/context.hpp"

namespace brenvo {

// Raised when a compiled-in constant does not parse (a URL or version); the generator checks them
// all, so this means a broken build.
class ContextBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the whole AppContext in one pass from constant data: nothing is read from disk, and only
// the compiled URL and version constants and the grants' window patterns are parsed.
fw::AppContext build_app_context(std::unique_ptr<fw::AssetTable> assets);
fw::AppContext build_app_context(fw::AssetTable&& assets);

}  // namespace brenvo
