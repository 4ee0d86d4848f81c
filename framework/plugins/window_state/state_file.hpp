#pragma once
// The window-state file: one record per window label, in a JSON object with two-space
// indentation, each record's members in the order of WindowRecord.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

[[nodiscard]] std::string serialize(const StateMap& records);
// Fails, saying what is wrong, on anything but an object of complete, well-typed records.
Result<StateMap> parse(std::string_view text);

// Missing, unreadable and broken files are all failures; the caller decides what to do.
Result<StateMap> read_state_file(const std::string& path);
// Creates the folder when it is missing and replaces the file atomically.
Result<void> write_state_file(const std::string& path, const StateMap& records);

// The record after observing `geometry`, for the parts that `flags` name. A minimised window keeps
// its earlier record: its position and size then say nothing about where the user left it.
[[nodiscard]] WindowRecord observe(const std::optional<WindowRecord>& old, const WindowGeometry& geometry,
                                   std::uint32_t flags);
// `current` with the parts of `record` that `flags` name.
[[nodiscard]] WindowGeometry apply(const WindowRecord& record, WindowGeometry current, std::uint32_t flags);

}  // namespace fw::plugins::window_state
