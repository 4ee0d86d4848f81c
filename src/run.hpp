#pragma once
// Start-up: the builder with the four plugins, the dispatcher and the setup step; the context built
// on its own thread; then the framework's event loop until the program ends.
#include "context_thread.hpp"
#include "fw/app.hpp"

namespace brenvo {

// Exit code of every start-up failure before the event loop runs.
inline constexpr int startup_failure_code = 101;

// Registers the plugins shell, dialog, fs and window-state, then dispatch_command, then setup_tray.
void prepare_builder(fw::Builder& builder);

// Builds the context with `build_context` on the context thread, builds the application and runs
// it. Returns the process's exit code; start-up failures are reported on standard error.
int start(fw::Builder builder, ContextBuilder build_context);

// The program: start() on `backend` with the generated context; ends the process.
[[noreturn]] void run(std::unique_ptr<fw::Backend> backend);

}  // namespace brenvo
