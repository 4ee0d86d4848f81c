#pragma once
// The application settings and package descriptor, from config/app.json. Texts may name settings
// as "${NAME}": BASE_URL (given to the generator) and the host settings of the security section.
#include <string>

#include "fw/settings.hpp"
#include "input.hpp"

namespace contextgen {

struct AppConfig {
  fw::AppSettings settings;
  fw::PackageDescriptor package;
  std::string windowIconPath;  // an ICO holding the 16 x 16 window icon
};

Result<AppConfig> read_app_config(const Input& app, const std::string& base_url);

}  // namespace contextgen
