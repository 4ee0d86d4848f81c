/*
 * Writes call-road diagnostics through a sink and keeps a separate line budget for each web view.
 */
#include "diagnostics.hpp"

#include <cstdio>

namespace fw {

// Without a sink, each line goes to standard error followed by a newline; %.* allows a view that
// is not null-terminated.
RoadDiagnostics::RoadDiagnostics(Sink sink) : sink_(std::move(sink)) {
  if (!sink_)
    sink_ = [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); };
}

void RoadDiagnostics::write(std::string_view webview, std::string_view line, Clock::time_point now) {
  auto it = budgets_.find(webview);
  if (it == budgets_.end()) it = budgets_.emplace(std::string(webview), Budget{now}).first;
  Budget& budget = it->second;
  if (now - budget.period_start >= period) {
    report_dropped(webview, budget);
    budget = Budget{now};
  }
  if (budget.written == lines_per_period) {
    ++budget.dropped;
    return;
  }
  ++budget.written;
  sink_(line);
}

// An unknown web view is ignored; otherwise any dropped count is written before the budget is
// removed.
void RoadDiagnostics::forget(std::string_view webview) {
  auto it = budgets_.find(webview);
  if (it == budgets_.end()) return;
  report_dropped(webview, it->second);
  budgets_.erase(it);
}

void RoadDiagnostics::report_dropped(std::string_view webview, Budget& budget) {
  if (budget.dropped == 0) return;
  sink_(std::to_string(budget.dropped) + " more page-call diagnostics of the web view `" + std::string(webview) +
        "` were not written");
  budget.dropped = 0;
}

}  // namespace fw
