#pragma once
// The logging facade: a record has a level, a target and a text. A record is written only where a
// sink is installed and enabled at the record's level; the framework installs none by itself.
#include <functional>
#include <string_view>

namespace fw::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };

struct Record {
  Level level;
  std::string_view target;
  std::string_view text;
};

using Sink = std::function<void(const Record&)>;

// Installs `sink` for records up to `max_level` (Error is the most severe); replaces any earlier sink.
void set_sink(Sink sink, Level max_level);
void clear_sink();

// True when a record at `level` would reach a sink.
[[nodiscard]] bool enabled(Level level);

void write(Level level, std::string_view target, std::string_view text);

// The framework's own log target.
inline constexpr std::string_view framework_target = "fw::app";

}  // namespace fw::log
