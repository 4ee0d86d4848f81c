// Coverage for libFuzzer from a compiler without -fsanitize=fuzzer: GCC's
// -fsanitize-coverage=trace-pc calls this hook (renamed with --wrap) at every basic block, and
// the hook bumps one of a fixed set of 8-bit counters that libFuzzer reads as features.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);

namespace {
constexpr std::size_t slots = 1u << 16;
alignas(64) std::uint8_t counters[slots];
thread_local std::uintptr_t previous_block = 0;

__attribute__((constructor)) void register_counters() {
  __sanitizer_cov_8bit_counters_init(counters, counters + slots);
}
}  // namespace

// The pair (previous block, this block) approximates an edge.
extern "C" __attribute__((no_sanitize_address, no_sanitize_undefined)) void __wrap___sanitizer_cov_trace_pc() {
  const auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++counters[(block ^ previous_block) & (slots - 1)];
  previous_block = block >> 1;
}

// GCC's trace-cmp also reports floating-point comparisons, which libFuzzer has no use for.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
