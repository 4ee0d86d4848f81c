#pragma once
// The permission catalogues, from the data of framework/permissions/: each module's commands, its
// extra entries, its base directories and rules. The entry-pair rule, the scope-permission rule and
// the group rule are applied here.
#include <vector>

#include "fw/permissions.hpp"
#include "input.hpp"

namespace contextgen {

Result<fw::ManifestMap> build_catalogues(const std::vector<Input>& files);

// The module name in command keys: the module key without "core:".
std::string module_name(std::string_view module_key);

}  // namespace contextgen
