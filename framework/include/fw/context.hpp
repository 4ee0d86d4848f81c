#pragma once
// The start-up record from which the framework runs an application. It is built once, moved into
// the framework, and owned by it for the rest of the run.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "fw/access.hpp"
#include "fw/assets.hpp"
#include "fw/icon.hpp"
#include "fw/settings.hpp"

namespace fw {

struct AppContext {
  AppSettings settings;
  PackageDescriptor package;
  std::optional<std::vector<std::uint8_t>> appIcon;
  std::optional<IconImage> windowIcon;
  std::optional<IconImage> trayImage;
  AccessAuthority authority;
  std::unique_ptr<AssetTable> assets;
  // The page-side API scripts, injected into every page when global API injection is on.
  std::optional<std::vector<std::string_view>> globalApiScripts;

  // Equal records: equal settings, icons, authority, asset tables and scripts.
  bool operator==(const AppContext& o) const {
    return settings == o.settings && package == o.package && appIcon == o.appIcon &&
           windowIcon == o.windowIcon && trayImage == o.trayImage && authority == o.authority &&
           ((assets == nullptr) == (o.assets == nullptr)) && (!assets || *assets == *o.assets) &&
           globalApiScripts == o.globalApiScripts;
  }
};

}  // namespace fw
