#pragma once
// One page of one web view: the web view's label and the generation of the page it showed. State that
// a page makes (listeners, resources) is kept under it and ends when that page goes.
#include <cstdint>
#include <string>

namespace fw {

struct PageRef {
  std::string webview;
  std::uint64_t page = 0;
  bool operator==(const PageRef&) const = default;
};

}  // namespace fw
