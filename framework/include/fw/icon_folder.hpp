#pragma once
// The folders that the program writes picture files into for the desktop to read (a tray icon's
// picture): only a folder of the user's own, which is no link, belongs to this user and which no one
// else may write to. By default the program's runtime folder, $XDG_RUNTIME_DIR/<identifier>; a page
// may name another folder only inside that one.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fw/error.hpp"
#include "fw/paths.hpp"

namespace fw {

// The program's runtime folder: the resolver's $RUNTIME (GLib's runtime folder when it names none)
// joined with `identifier`; not made here.
[[nodiscard]] std::string runtime_folder(const PathResolver& paths, std::string_view identifier);

// The folder `path` names, with its links resolved, when it is `within` or inside it, exists, and is
// a folder of the user's own that no one else may write to.
[[nodiscard]] Result<std::string> check_icon_folder(std::string_view path, std::string_view within);

// Writes `bytes` as the file `name` of `folder`, whole: into a new file beside it that is then
// renamed over `name`. The folder is made (mode 0700) when it is missing and its parent exists, and is
// checked as check_icon_folder does through the descriptor it is opened by; an existing `name` must
// be a regular file of this user. `name` is one file name, without "/".
Result<void> write_icon_file(const std::string& folder, const std::string& name,
                             std::span<const std::uint8_t> bytes);

// Removes the file `name` of `folder` when it is a regular file of this user.
void remove_icon_file(const std::string& folder, const std::string& name);

}  // namespace fw
