/*
 * Accepts a menu only when the value is a two-element array of an unsigned id and a string. It
 * then looks that id up among the calling page's resources and requires the resource to be a
 * container MenuNode. The string is type-checked and otherwise not read.
 */
#include "tray_menu_arg.hpp"

#include "args.hpp"
#include "fw/app.hpp"

namespace fw::modules {

Result<std::shared_ptr<MenuNode>> tray_menu_arg(const Invoke& call, std::string_view key, const Json& value) {
  const bool shaped =
      value.is_array() && value.size() == 2 && value[0].is_number_unsigned() && value[1].is_string();
  if (!shaped) return std::unexpected(invalid_args(call, key, "expected a menu as [rid, kind]"));
  auto resource = call.app().resources().get(caller(call), value[0].get<std::uint64_t>());
  if (!resource) return std::unexpected(resource.error());
  auto node = std::dynamic_pointer_cast<MenuNode>(*resource);
  if (!node || !node->is_container())
    return std::unexpected(invalid_args(call, key, "the resource is not a Menu or a Submenu"));
  return node;
}

}  // namespace fw::modules
