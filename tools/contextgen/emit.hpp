#pragma once
// Writing the constant tables as C++ source (the definitions of context/src/tables.hpp).
#include <string>

#include "fw/permissions.hpp"
#include "icons.hpp"
#include "settings.hpp"

namespace contextgen {

std::string emit_tables(const AppConfig& app, const fw::ManifestMap& manifests, const fw::GrantTable& grants);
std::string emit_icons(const Rgba* window_icon, const Rgba* tray_image);

}  // namespace contextgen
