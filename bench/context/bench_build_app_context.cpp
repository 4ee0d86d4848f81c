// build_app_context: time per build and heap allocations per build, counted by replacing the
// global allocation functions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "brenvo/context.hpp"

namespace {

// Process-wide totals bumped on every counted allocation; the increments are relaxed because only
// before-and-after differences are read.
std::atomic<std::size_t> allocation_count{0};
std::atomic<std::size_t> allocated_bytes{0};

// Counts the requested size, not the rounded one. An over-aligned request goes to aligned_alloc
// with its size rounded up to a multiple of the alignment, e.g. size 100 at align 64 gives (100 +
// 63) / 64 * 64 = 128. A zero size asks malloc for 1 byte.
void* counted_alloc(std::size_t size, std::size_t align = alignof(std::max_align_t)) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Every plain, array and aligned new in the process goes through counted_alloc, including the
// benchmark library's own, which is why BM_BuildAppContext counts only the difference around one
// call.
void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, std::align_val_t align) { return counted_alloc(size, static_cast<std::size_t>(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_alloc(size, static_cast<std::size_t>(align)); }
// The nothrow forms turn counted_alloc's bad_alloc into a null return.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return counted_alloc(size);
  } catch (...) {
    return nullptr;
  }
}
// std::free serves blocks from both malloc and aligned_alloc; frees are not counted, so the
// counters give allocations made, not live memory.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

void BM_BuildAppContext(benchmark::State& state) {
  std::size_t allocations = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Made before the counters are read, so the asset table's own allocation is outside the
    // measured span.
    auto assets = std::make_unique<fw::AssetTable>(fw::AssetTable::empty());
    const std::size_t count_before = allocation_count.load(std::memory_order_relaxed);
    const std::size_t bytes_before = allocated_bytes.load(std::memory_order_relaxed);
    fw::AppContext context = brenvo::build_app_context(std::move(assets));
    // Overwritten each iteration: the reported counters are the last build's figures, not an
    // average.
    allocations = allocation_count.load(std::memory_order_relaxed) - count_before;
    bytes = allocated_bytes.load(std::memory_order_relaxed) - bytes_before;
    benchmark::DoNotOptimize(context);
  }
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["allocated_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
