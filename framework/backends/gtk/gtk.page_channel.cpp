/*
 * Locates the folder holding the page channel module and points the context's web extensions at
 * it, passing the per-request size limit as the module's start data. When no folder holds the
 * module, the context is left unchanged.
 */
#include "gtk.page_channel.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fw::gtk {

namespace {

constexpr const char* module_file = "fw-page-channel.so";

bool holds_module(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / module_file, error);
}

}  // namespace

std::optional<std::string> page_channel_folder() {
  std::error_code error;
  // The program's own executable; if it cannot be resolved, no folder is found.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // Installed: PREFIX/bin/PROGRAM and PREFIX/FW_GTK_EXTENSION_DIR.
  const std::filesystem::path installed = program.parent_path().parent_path() / FW_GTK_EXTENSION_DIR;
  if (holds_module(installed)) return installed.string();
  // A program of the build tree takes the build tree's module, and no other program does.
  const std::filesystem::path tree = FW_GTK_BUILD_TREE;
  // Compares path components, so a program under /src/build matches a tree of /src/build, while
  // one under /src/build2 does not.
  const auto within = std::mismatch(tree.begin(), tree.end(), program.begin(), program.end());
  if (within.first == tree.end() && holds_module(FW_GTK_EXTENSION_BUILD_DIR)) return std::string(FW_GTK_EXTENSION_BUILD_DIR);
  return std::nullopt;
}

void install_page_channel(WebKitWebContext* context, std::size_t max_request_bytes) {
  const std::optional<std::string> folder = page_channel_folder();
  if (!folder) return;
  webkit_web_context_set_web_extensions_directory(context, folder->c_str());
  // The limit travels as a GVariant of type "t", an unsigned 64-bit integer.
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("t", static_cast<guint64>(max_request_bytes)));
}

}  // namespace fw::gtk
