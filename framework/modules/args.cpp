#include "args.hpp"

#include "fw/call_texts.hpp"

namespace fw::modules {

Error invalid_args(const Invoke& call, std::string_view key, std::string_view detail) {
  return texts::invalid_args(key, call.plugin_command(), detail);
}

Result<std::optional<std::string>> optional_text_arg(const Invoke& call, std::string_view key) {
  const Json* value = call.find_arg(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto text = call.text_arg(key);
  if (!text) return std::unexpected(text.error());
  return std::move(*text);
}

Result<std::uint64_t> id_arg(const Invoke& call, std::string_view key) {
  constexpr double largest = 9007199254740991.0;  // 2^53 - 1
  auto number = call.number_arg(key);
  if (!number) return std::unexpected(number.error());
  if (!(*number >= 0 && *number <= largest) || *number != static_cast<double>(static_cast<std::uint64_t>(*number)))
    return std::unexpected(invalid_args(call, key, "expected a whole number from 0 to 9007199254740991, found " +
                                                       call.find_arg(key)->dump()));
  return static_cast<std::uint64_t>(*number);
}

Result<std::vector<std::string>> text_list_arg(const Invoke& call, std::string_view key) {
  const Json* value = call.find_arg(key);
  // Invoke's reader words the missing key (and a bytes payload) as every other command does.
  if (value == nullptr) return std::unexpected(call.text_arg(key).error());
  if (!value->is_array())
    return std::unexpected(
        invalid_args(call, key, "expected an array of texts, found " + std::string(value->type_name())));
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const Json& item = (*value)[i];
    if (!item.is_string())
      return std::unexpected(invalid_args(call, key, "item " + std::to_string(i) + " is " +
                                                         std::string(item.type_name()) + ", not a text"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace fw::modules
