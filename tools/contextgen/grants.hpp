#pragma once
// Resolving the program's grant declaration (config/capabilities/) against the catalogues into the
// grant tables: one grant per permission reference that allows (or denies) a command.
#include <vector>

#include "fw/permissions.hpp"
#include "input.hpp"

namespace contextgen {

Result<fw::GrantTable> resolve_grants(const std::vector<Input>& capabilities, const fw::ManifestMap& catalogues);

}  // namespace contextgen
