#pragma once
// The diagnostics of the call road, at most a few lines per web view in each period; the lines over
// that are counted, and the count is written once, before the web view's next line or when it goes.
// Framework-internal.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace fw {

class RoadDiagnostics {
 public:
  using Clock = std::chrono::steady_clock;
  using Sink = std::function<void(std::string_view line)>;

  static constexpr std::size_t lines_per_period = 5;
  static constexpr Clock::duration period = std::chrono::seconds(1);

  // Writes to standard error unless given a sink.
  explicit RoadDiagnostics(Sink sink = {});

  void write(std::string_view webview, std::string_view line, Clock::time_point now = Clock::now());
  // The web view is gone: its count of lines not written, if any, is written now.
  void forget(std::string_view webview);

 private:
  struct Budget {
    Clock::time_point period_start;
    std::size_t written = 0;
    std::size_t dropped = 0;
  };
  void report_dropped(std::string_view webview, Budget& budget);

  Sink sink_;
  std::map<std::string, Budget, std::less<>> budgets_;
};

}  // namespace fw
