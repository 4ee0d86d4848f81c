/*
 * Reads typed command arguments beyond Invoke's own readers, and words every failure as the same
 * invalid-args text naming the key and the command. The array readers share one template: it
 * checks that the key is present, then that its value is an array, then reads each item with a
 * reader passed in by the caller. That reader's error text names what the item is instead, and the
 * template adds the item's index.
 */
#include "args.hpp"

#include "fw/call_texts.hpp"

namespace fw::modules {

Error invalid_args(const Invoke& call, std::string_view key, std::string_view detail) {
  return texts::invalid_args(key, call.plugin_command(), detail);
}

Result<std::optional<std::string>> optional_text_arg(const Invoke& call, std::string_view key) {
  const Json* value = call.find_arg(key);
  // A missing key and a JSON null both give an empty optional. Any other non-text value goes on to
  // text_arg, which reports it.
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto text = call.text_arg(key);
  if (!text) return std::unexpected(text.error());
  return std::move(*text);
}

Result<std::uint64_t> id_arg(const Invoke& call, std::string_view key) {
  constexpr double largest = 9007199254740991.0;  // 2^53 - 1
  auto number = call.number_arg(key);
  if (!number) return std::unexpected(number.error());
  // The negated range test also rejects NaN, and it runs before the cast so the cast only ever
  // sees values in range. The round trip through uint64 rejects fractions: 2.5 becomes 2, which
  // differs from 2.5.
  if (!(*number >= 0 && *number <= largest) || *number != static_cast<double>(static_cast<std::uint64_t>(*number)))
    return std::unexpected(invalid_args(call, key, "expected a whole number from 0 to 9007199254740991, found " +
                                                       call.find_arg(key)->dump()));
  return static_cast<std::uint64_t>(*number);
}

namespace {

// A required array whose items `take` reads: an item's value, or what it is instead (for the error).
template <class T, class Take>
Result<std::vector<T>> array_arg(const Invoke& call, std::string_view key, std::string_view of, Take take) {
  const Json* value = call.find_arg(key);
  // Invoke's reader words the missing key (and a bytes payload) as every other command does.
  if (value == nullptr) return std::unexpected(call.text_arg(key).error());
  if (!value->is_array())
    return std::unexpected(invalid_args(call, key, "expected an array of " + std::string(of) + ", found " +
                                                       std::string(value->type_name())));
  std::vector<T> items;
  items.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    // A failing item gives, for example, "item 3 is 300, not a byte from 0 to 255".
    std::expected<T, std::string> item = take((*value)[i]);
    if (!item)
      return std::unexpected(invalid_args(call, key, "item " + std::to_string(i) + " is " + item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

Result<std::vector<std::uint8_t>> bytes_arg(const Invoke& call, std::string_view key) {
  using Byte = std::expected<std::uint8_t, std::string>;
  return array_arg<std::uint8_t>(call, key, "bytes", [](const Json& item) -> Byte {
    // Only numbers held as unsigned integers pass, so negative numbers and floating-point numbers
    // fail here.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255)
      return std::unexpected(item.dump() + ", not a byte from 0 to 255");
    return static_cast<std::uint8_t>(item.get<std::uint64_t>());
  });
}

Result<std::vector<std::string>> text_list_arg(const Invoke& call, std::string_view key) {
  using Text = std::expected<std::string, std::string>;
  return array_arg<std::string>(call, key, "texts", [](const Json& item) -> Text {
    if (!item.is_string()) return std::unexpected(std::string(item.type_name()) + ", not a text");
    return item.get<std::string>();
  });
}

}  // namespace fw::modules
