// brenvo-contextgen: checks the configuration and the permission catalogues and writes the
// application context's constant tables. Any refusal ends the build with a message that names the
// file and the value.
//
//   brenvo-contextgen --root DIR --app config/app.json --capabilities config/capabilities
//                     --permissions framework/permissions --base-url URL
//                     --out-tables FILE.cpp --out-icons FILE.cpp
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "catalogue.hpp"
#include "emit.hpp"
#include "grants.hpp"
#include "icons.hpp"
#include "settings.hpp"

namespace {

using contextgen::Result;

// Writes only when the content changed, so dependants are not rebuilt for nothing.
Result<void> write_if_changed(const std::filesystem::path& path, const std::string& content) {
  {
    // Compares the whole existing file first, so an unchanged output keeps its timestamp.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), {});
      if (old == content) return {};
    }
  }
  std::filesystem::create_directories(path.parent_path());
  // Content goes to a sibling ".tmp" file and is renamed over the target, so the target never
  // holds a half-written file.
  const auto tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) return contextgen::refuse(tmp, "cannot be written");
  }
  std::filesystem::rename(tmp, path);
  return {};
}

// Steps run in a fixed order: the configuration, then the catalogues, then the capabilities
// resolved against them, then the icons. Nothing is written until all of them succeed.
Result<void> run(const std::map<std::string, std::string>& args) {
  const std::filesystem::path root = args.at("--root");
  // Absolute paths are kept; relative ones, from the arguments or the configuration, are taken
  // from --root.
  const auto at_root = [&](const std::string& p) { return std::filesystem::path(p).is_absolute() ? std::filesystem::path(p) : root / p; };

  auto app_in = contextgen::load_json(at_root(args.at("--app")));
  if (!app_in) return std::unexpected(app_in.error());
  auto app = contextgen::read_app_config(*app_in, args.at("--base-url"));
  if (!app) return std::unexpected(app.error());

  auto catalogue_files = contextgen::load_folder(at_root(args.at("--permissions")));
  if (!catalogue_files) return std::unexpected(catalogue_files.error());
  auto manifests = contextgen::build_catalogues(*catalogue_files);
  if (!manifests) return std::unexpected(manifests.error());

  auto capability_files = contextgen::load_folder(at_root(args.at("--capabilities")));
  if (!capability_files) return std::unexpected(capability_files.error());
  auto grants = contextgen::resolve_grants(*capability_files, *manifests);
  if (!grants) return std::unexpected(grants.error());

  std::optional<contextgen::Rgba> window_icon, tray_image;
  // The window icon is the 16x16 entry of the ICO file, read only when `app.windowIcon` is set.
  if (!app->windowIconPath.empty()) {
    auto icon = contextgen::decode_ico_image(at_root(app->windowIconPath), 16);
    if (!icon) return std::unexpected(icon.error());
    window_icon = std::move(*icon);
  }
  // The tray image is read only when the configuration has an `app.trayIcon` section.
  if (app->settings.tray) {
    auto image = contextgen::decode_png_file(at_root(app->settings.tray->iconPath));
    if (!image) return std::unexpected(image.error());
    tray_image = std::move(*image);
  }

  // Tables are written before icons; a failed table write leaves the icon file untouched.
  if (auto ok = write_if_changed(args.at("--out-tables"), contextgen::emit_tables(*app, *manifests, *grants)); !ok)
    return ok;
  return write_if_changed(args.at("--out-icons"), contextgen::emit_icons(window_icon ? &*window_icon : nullptr,
                                                                         tray_image ? &*tray_image : nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  // Arguments are read as flag and value pairs: "--root . --app a.json" gives two entries. A later
  // repeat of a flag overrides, unknown flags are ignored, and an odd last argument is dropped.
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  // A missing flag exits with 2; a refusal during the run exits with 1.
  for (const char* required : {"--root", "--app", "--capabilities", "--permissions", "--base-url", "--out-tables", "--out-icons"}) {
    if (!args.contains(required)) {
      std::cerr << "brenvo-contextgen: missing " << required << "\n";
      return 2;
    }
  }
  if (auto ok = run(args); !ok) {
    std::cerr << "brenvo-contextgen: error: " << ok.error().message << "\n";
    return 1;
  }
  return 0;
}
