// The call road's diagnostics: a few lines per web view in each period, then one line with the count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "diagnostics.hpp"

namespace fw {
namespace {

using ::testing::ElementsAre;

TEST(RoadDiagnostics, WritesAFewLinesPerPeriodThenTheCountOfTheOthers) {
  std::vector<std::string> lines;
  RoadDiagnostics diagnostics([&](std::string_view line) { lines.emplace_back(line); });
  const auto start = RoadDiagnostics::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 40; ++i) diagnostics.write("main", "line " + std::to_string(i), start);
  diagnostics.write("other", "other 0", start);
  EXPECT_THAT(lines, ElementsAre("line 0", "line 1", "line 2", "line 3", "line 4", "other 0"));

  lines.clear();
  diagnostics.write("main", "later", start + RoadDiagnostics::period);
  EXPECT_THAT(lines, ElementsAre("35 more page-call diagnostics of the web view `main` were not written", "later"));

  lines.clear();
  diagnostics.forget("main");
  diagnostics.forget("other");
  EXPECT_TRUE(lines.empty()) << "nothing was held back";
}

}  // namespace
}  // namespace fw
