#pragma once
// The generated application context is built on a thread of its own, with a stack large enough for
// the generated tables; the asset table goes in and the finished context comes back through the
// join, so the two threads share nothing.
#include <cstddef>
#include <memory>

#include "fw/assets.hpp"
#include "fw/context.hpp"
#include "fw/error.hpp"

namespace brenvo {

using ContextBuilder = fw::AppContext (*)(std::unique_ptr<fw::AssetTable> assets);

inline constexpr std::size_t context_thread_stack_bytes = 8'388'608;
inline constexpr const char* context_thread_name = "gen-ctx-builder";

inline constexpr std::string_view context_build_failed_text =
    "building the generated application context failed during its creation";

// The context thread's body: builds the program's generated context around `assets`.
fw::AppContext run_context_builder(std::unique_ptr<fw::AssetTable> assets);

// Runs `build` on the context thread and waits for it. Fails with "unable to create thread with
// 8MiB stack: ..." when the thread cannot be started, and with the context-build text when the
// build ends abnormally.
fw::Result<fw::AppContext> build_context_on_thread(ContextBuilder build,
                                                   std::unique_ptr<fw::AssetTable> assets,
                                                   std::size_t stack_bytes = context_thread_stack_bytes);

}  // namespace brenvo
