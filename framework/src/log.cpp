/*
 * Keeps one process-wide log sink and maximum level behind a mutex. A record goes out only when a
 * sink is set and its level is at most max_level. The sink runs with the lock held, so a sink that
 * logs or changes the sink itself would deadlock.
 */
#include "fw/log.hpp"

#include <mutex>

namespace fw::log {
namespace {

struct Facade {
  std::mutex lock;
  Sink sink;
  Level max_level = Level::Error;
};

// Built on first use, so logging works from any static initialiser that runs before main.
Facade& facade() {
  static Facade instance;
  return instance;
}

}  // namespace

void set_sink(Sink sink, Level max_level) {
  auto& f = facade();
  std::lock_guard guard(f.lock);
  f.sink = std::move(sink);
  f.max_level = max_level;
}

// An empty sink makes enabled and write do nothing until set_sink is called again.
void clear_sink() { set_sink(nullptr, Level::Error); }

bool enabled(Level level) {
  auto& f = facade();
  std::lock_guard guard(f.lock);
  return f.sink && level <= f.max_level;
}

void write(Level level, std::string_view target, std::string_view text) {
  auto& f = facade();
  std::lock_guard guard(f.lock);
  if (f.sink && level <= f.max_level) f.sink(Record{level, target, text});
}

}  // namespace fw::log
