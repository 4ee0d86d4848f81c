// check_call_access for an admitted call under two grants and for a refused one.
#include <benchmark/benchmark.h>

#include "fw/access.hpp"

#if BENCH_REAL_TABLES
#include "brenvo/context.hpp"
#endif

namespace {

fw::CommandGrant shell_window_grant() {
  fw::CommandGrant grant{fw::LocalOrigin{}, {}, {}, std::nullopt};
  for (const char* text : {"charts_*", "laps_*", "main", "map_*", "zenth_*"})
    grant.windowPatterns.push_back(*fw::GlobPattern::compile(text));
  return grant;
}

// `keys` keys, each with the shell-window grant once or twice (as in the program's tables), among
// them plugin:window|is_visible with two.
fw::AccessAuthority table_of(int keys) {
  fw::GrantTable table;
  for (int i = 0; i + 1 < keys; ++i)
    table.allowedCommands.insert("plugin:menu|command_" + std::to_string(i),
                                 i % 4 == 0 ? std::vector{shell_window_grant(), shell_window_grant()}
                                            : std::vector{shell_window_grant()});
  table.allowedCommands.insert("plugin:window|is_visible", {shell_window_grant(), shell_window_grant()});
  return fw::AccessAuthority(fw::ManifestMap{}, std::move(table));
}

#if BENCH_REAL_TABLES
const fw::AccessAuthority& authority() {
  static const fw::AppContext context = brenvo::build_app_context(fw::AssetTable::empty());
  return context.authority;
}
#else
// Mirrors the program's 116 keys where the context library is not built.
const fw::AccessAuthority& authority() {
  static const fw::AccessAuthority built = table_of(116);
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

// The same call in tables of 16 to 16,384 keys: the cost does not grow with the table.
void admitted_two_grants_in_table(benchmark::State& state) {
  const auto gate = table_of(static_cast<int>(state.range(0)));
  const fw::OriginKind origin = fw::LocalOrigin{};
  for (auto _ : state) {
    auto result = gate.check_call_access("plugin:window|is_visible", "zenth_3f2a9c1e", "zenth_3f2a9c1e", origin);
    if (result.grants.size() != 2) state.SkipWithError("the call was not admitted with two grants");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(admitted_two_grants_in_table)->RangeMultiplier(8)->Range(16, 16384);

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
