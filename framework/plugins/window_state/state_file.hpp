#pragma once
// The window-state file: one record per window label, in a JSON object with two-space
// indentation, each record's members in the order of WindowRecord.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/error.hpp"
#include "fw/runtime.hpp"

namespace fw::plugins::window_state {

struct WindowRecord {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The position the window last had while neither maximised nor full screen: where it returns
  // to when it leaves either state.
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowRecord&) const = default;
};

using StateMap = std::map<std::string, WindowRecord, std::less<>>;

// What a state file yields: the records that could be read, and for each one that could not, a
// text that names it and says what is wrong with it.
struct StateRead {
  StateMap records;
  std::vector<std::string> skipped;
};

// A state file is a few hundred bytes per window; anything larger is not one of ours.
inline constexpr std::size_t max_state_file_bytes = 1u << 20;

[[nodiscard]] std::string serialize(const StateMap& records);
// Fails, saying what is wrong, on anything but a JSON object; a member that is not a complete,
// well-typed record is skipped and named.
Result<StateRead> parse(std::string_view text);

// Missing, unreadable and broken files are all failures; the caller decides what to do. Only a
// regular file (or a symlink to one) is read, opened without blocking, and never more than
// max_state_file_bytes of it.
Result<StateRead> read_state_file(const std::string& path);
// Creates the folder when it is missing and replaces the file atomically. A symlink to a regular
// file keeps its link: its target is replaced. Any other entry that is not a regular file (a FIFO, a
// device, a symlink to one or to nothing) is replaced by the file.
Result<void> write_state_file(const std::string& path, const StateMap& records);

// The record after observing `geometry`, for the parts that `flags` name. A minimised window keeps
// its earlier record: its position and size then say nothing about where the user left it.
[[nodiscard]] WindowRecord observe(const std::optional<WindowRecord>& old, const WindowGeometry& geometry,
                                   std::uint32_t flags);
// `current` with the parts of `record` that `flags` name.
[[nodiscard]] WindowGeometry apply(const WindowRecord& record, WindowGeometry current, std::uint32_t flags);

}  // namespace fw::plugins::window_state
