// Page-call text as a page could send it: the request parser, the JSON limits, and the argument
// reading that command handlers do on the parsed body. Nothing here may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fw/invoke.hpp"
#include "fw/ipc_request.hpp"

namespace {

void read_arguments(const fw::Invoke& call) {
  static constexpr std::string_view keys[] = {"label", "title", "route", "width", "height", "sessionId", "path", ""};
  for (std::string_view key : keys) {
    (void)call.text_arg(key);
    (void)call.number_arg(key);
    (void)call.bool_arg(key);
    (void)call.find_arg(key);
  }
  if (const auto* args = std::get_if<fw::Json>(&call.body()); args && args->is_object())
    for (const auto& [key, value] : args->items()) {
      if (auto text = call.text_arg(key); !text) (void)text.error().display();
      if (auto number = call.number_arg(key); !number) (void)number.error().display();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const fw::JsonLimits limits{1u << 16, 32};

  if (auto value = fw::parse_json_limited(text, limits)) {
    // Whatever passed the limits must be safe to copy and to write back out.
    const fw::Json copy = *value;
    (void)fw::write_json(copy);
  }

  auto request = fw::parse_ipc_request(text, limits);
  if (!request) {
    (void)request.error().display();
    return 0;
  }
  // No reply target: answering does nothing, which is all the fuzzer needs.
  fw::Invoke call(request->cmd, std::move(request->body), "main", "main", nullptr);
  (void)call.plugin_command();
  read_arguments(call);
  return 0;
}
