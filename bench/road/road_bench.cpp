// One page call through the whole road on the headless backend: call key, page check, request
// parsing, origin kind, gate (two grants), plugin routing, argument reading and the answer.
//
//   build/bench/road/road_bench
#include <benchmark/benchmark.h>

#include "headless_app.hpp"

namespace {

class Echo final : public fw::Plugin {
 public:
  std::string_view name() const override { return "echo"; }
  bool handle(fw::Invoke& call) override {
    auto text = call.text_arg("text");
    call.answer(text ? fw::Result<fw::Json>(*text) : std::unexpected(text.error()));
    return true;
  }
};

fw::GrantTable two_grants() {
  auto table = fw::testing::grants_for({"plugin:echo|say"}, {"charts_*", "laps_*", "main", "map_*", "zenth_*"});
  auto grants = *table.allowedCommands.find("plugin:echo|say");
  grants.push_back(grants.front());
  table.allowedCommands.insert("plugin:echo|say", grants);
  return table;
}

void BM_AdmittedPluginCall(benchmark::State& state) {
  fw::testing::HeadlessApp h(fw::testing::make_context(two_grants()),
                             [](fw::Builder& builder) { builder.plugin(std::make_unique<Echo>()); });
  h.start();
  const std::string request = R"({"id":"0123456789abcdef0123456789abcdef","cmd":"plugin:echo|say","args":{"text":"lap 12"}})";
  std::size_t n = 0;
  for (auto _ : state) {
    h.backend->call("main", request);
    if (++n % 4096 == 0) {  // keep the recorded answers from growing without bound
      state.PauseTiming();
      h.backend->navigate("main", std::string(fw::testing::app_origin) + "/app");
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(h.backend->replies("main").size());
}
BENCHMARK(BM_AdmittedPluginCall);

void BM_RefusedCall(benchmark::State& state) {
  fw::testing::HeadlessApp h;
  h.start();
  const std::string request = R"({"id":"0123456789abcdef0123456789abcdef","cmd":"plugin:window|hide","args":{}})";
  std::size_t n = 0;
  for (auto _ : state) {
    h.backend->call("main", request);
    if (++n % 4096 == 0) {
      state.PauseTiming();
      h.backend->navigate("main", std::string(fw::testing::app_origin) + "/app");
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RefusedCall);

}  // namespace
