/*
 * Wires the application together and runs it. prepare_builder registers the plugins and handlers.
 * start builds the context on its own thread with an empty asset table, builds the app, and keeps
 * a PlatformVersion alive for the whole event loop. Each failure maps to startup_failure_code, and
 * run hands start's code to std::exit.
 */
#include "run.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "dispatch.hpp"
#include "platform_version.hpp"
#include "fw/plugins/dialog.hpp"
#include "fw/plugins/fs.hpp"
#include "fw/plugins/shell.hpp"
#include "fw/plugins/window_state.hpp"
#include "tray.hpp"

namespace brenvo {

namespace {
// Uses %.*s with the view's length because a string_view need not end in a null byte.
void report(std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }
}  // namespace

void prepare_builder(fw::Builder& builder) {
  namespace plugins = fw::plugins;
  builder.plugin(plugins::shell::init())
      .plugin(plugins::dialog::init())
      .plugin(plugins::fs::init())
      .plugin(plugins::window_state::Builder{}.with_state_flags(plugins::window_state::ALL).build())
      .invoke_handler(&dispatch_command)
      .setup(&setup_tray);
}

int start(fw::Builder builder, ContextBuilder build_context) {
  auto context = build_context_on_thread(build_context, std::make_unique<fw::AssetTable>(fw::AssetTable::empty()));
  if (!context) {
    report(context.error().display());
    return startup_failure_code;
  }
  auto app = std::move(builder).build(std::move(*context));
  if (!app) {
    report("error while running Brenvo Desktop: " + app.error().display());
    return startup_failure_code;
  }
  const PlatformVersion version(app->handle().backend());  // get_platform_info's runs, off the UI thread
  auto code = app->run();
  if (!code) {
    report(code.error().display());
    return startup_failure_code;
  }
  return *code;
}

void run(std::unique_ptr<fw::Backend> backend) {
  fw::Builder builder(std::move(backend));
  prepare_builder(builder);
  // start has already returned, so the app and PlatformVersion are destroyed before exit.
  // std::exit does not unwind, so the moved-from builder in this frame is never destroyed.
  std::exit(start(std::move(builder), &run_context_builder));
}

}  // namespace brenvo
