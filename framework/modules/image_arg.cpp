#include "image_arg.hpp"

#include "args.hpp"
#include "fw/app.hpp"

namespace fw::modules {

Result<std::shared_ptr<const Image>> image_arg(const Invoke& call, std::string_view key) {
  const Json* value = call.find_arg(key);
  if (value == nullptr || !value->is_number_unsigned())
    return std::unexpected(invalid_args(call, key, "expected the resource id of an image"));
  auto resource = call.app().resources().get(caller(call), value->get<std::uint64_t>());
  if (!resource) return std::unexpected(resource.error());
  auto image = std::dynamic_pointer_cast<const Image>(*resource);
  if (!image) return std::unexpected(invalid_args(call, key, "the resource is not an image"));
  return image;
}

}  // namespace fw::modules
