// check_call_access for an admitted call under two grants and for a refused one.
#include <benchmark/benchmark.h>

#include "fw/access.hpp"

#if BENCH_REAL_TABLES
#include "brenvo/context.hpp"
#endif

namespace {

#if BENCH_REAL_TABLES
const fw::AccessAuthority& authority() {
  static const fw::AppContext context = brenvo::build_app_context(fw::AssetTable::empty());
  return context.authority;
}
#else
// Mirrors the program's tables where the context library is not built: 116 keys, each with the
// shell-window grant once or twice.
fw::CommandGrant shell_window_grant() {
  fw::CommandGrant grant{fw::LocalOrigin{}, {}, {}, std::nullopt};
  for (const char* text : {"charts_*", "laps_*", "main", "map_*", "zenth_*"})
    grant.windowPatterns.push_back(*fw::GlobPattern::compile(text));
  return grant;
}

const fw::AccessAuthority& authority() {
  static const fw::AccessAuthority built = [] {
    fw::GrantTable table;
    for (int i = 0; i < 84; ++i)
      table.allowedCommands.insert("plugin:menu|command_" + std::to_string(i), {shell_window_grant()});
    for (int i = 0; i < 31; ++i)
      table.allowedCommands.insert("plugin:window|query_" + std::to_string(i), {shell_window_grant(), shell_window_grant()});
    table.allowedCommands.insert("plugin:window|is_visible", {shell_window_grant(), shell_window_grant()});
    return fw::AccessAuthority(fw::ManifestMap{}, std::move(table));
  }();
  return built;
}
#endif

// The call's labels: "zenth_" and a short session id passes four patterns before it matches.
void admitted_two_grants(benchmark::State& state) {
  const auto& gate = authority();
  const fw::OriginKind origin = fw::LocalOrigin{};
  for (auto _ : state) {
    auto result = gate.check_call_access("plugin:window|is_visible", "zenth_3f2a9c1e", "zenth_3f2a9c1e", origin);
    if (result.grants.size() != 2) state.SkipWithError("the call was not admitted with two grants");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(admitted_two_grants);

// An existing key from a window that fits no pattern: every pattern of both grants is tried.
void refused(benchmark::State& state) {
  const auto& gate = authority();
  const fw::OriginKind origin = fw::LocalOrigin{};
  for (auto _ : state) {
    auto result = gate.check_call_access("plugin:window|is_visible", "popup_1", "popup_1", origin);
    if (result.goes_on()) state.SkipWithError("the call was admitted");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(refused);

}  // namespace
