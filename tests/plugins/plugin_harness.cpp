/*
 * Builds the headless test application the plugin tests run on. make_context sets up one window
 * titled "main", grants it every command in the `granted` table, and turns the options' allow and
 * deny patterns into the global scope of "fs". The constructor hands the plugins and an optional
 * path resolver to the builder, and starts the app only when the build succeeded. call() sends a
 * page call and wait_for() drains the event loop until that call's reply arrives or 30 seconds
 * pass.
 */
#include "plugin_harness.hpp"

#include <chrono>
#include <thread>

namespace plugintest {
namespace {

// Every command of the four plugins that a test may call, granted to the window "main".
constexpr const char* granted[] = {
    "plugin:shell|open",        "plugin:shell|execute",         "plugin:dialog|message",
    "plugin:dialog|confirm",    "plugin:dialog|ask",            "plugin:dialog|open",
    "plugin:dialog|save",       "plugin:fs|exists",             "plugin:fs|mkdir",
    "plugin:fs|read_file",      "plugin:fs|read_text_file",     "plugin:fs|write_text_file",
    "plugin:fs|remove",         "plugin:window-state|filename", "plugin:window-state|restore_state",
    "plugin:window-state|save_window_state"};

// The shell entry goes into pluginSettings only when the options give one, so the plugin otherwise
// sees no setting. Each fs pattern is wrapped as {"path": pattern}, one scope entry per pattern.
fw::AppContext make_context(const HarnessOptions& options) {
  fw::AppSettings settings;
  settings.appName = "Plugin Test";
  settings.appVersion = "0.1.0";
  settings.appIdentifier = options.app_identifier;
  fw::WindowDescriptor main;
  main.title = "main";
  main.width = 1000;
  main.height = 700;
  settings.windows.push_back(main);
  if (!options.shell_settings.is_null()) settings.pluginSettings.insert("shell", options.shell_settings);

  // Commands the plugins do not serve, such as fs remove and shell execute, are granted too. A
  // test calling them then reaches the plugin and gets "not found" instead of a gate refusal.
  fw::GrantTable grants = fw::testing::grants_for({std::begin(granted), std::end(granted)}, {"main"});
  fw::ScopeRecord scope;
  for (const auto& pattern : options.fs_allow) scope.allow.push_back(fw::Json{{"path", pattern}});
  for (const auto& pattern : options.fs_deny) scope.deny.push_back(fw::Json{{"path", pattern}});
  grants.globalScopes.insert("fs", scope);
  return fw::testing::make_context({.settings = std::move(settings), .grants = std::move(grants), .scripts = std::nullopt, .assets = false});
}

std::optional<Answer> to_answer(const std::optional<fw::headless::Reply>& reply) {
  // A missing reply stays missing. Any reply, failed or not, has its payload parsed as JSON.
  if (!reply) return std::nullopt;
  return Answer{reply->ok, fw::Json::parse(reply->payload)};
}

}  // namespace

// The builder callback runs inside the member initializer and captures plugins and options by
// reference, which holds only while the constructor runs.
Harness::Harness(std::vector<std::unique_ptr<fw::Plugin>> plugins, HarnessOptions options)
    : app_(make_context(options), [&](fw::Builder& builder) {
        for (auto& plugin : plugins) builder.plugin(std::move(plugin));
        if (options.paths) builder.paths(*options.paths);
      }) {
  // When the build failed, app_.app is empty and the app is not started. build_error() then
  // reports why, as the shell settings test relies on.
  if (app_.app) app_.start();
}

std::string Harness::send(const std::string& command, const fw::Json& args) { return app_.send("main", command, args); }

std::optional<Answer> Harness::answer_of(const std::string& id) const { return to_answer(app_.answer_of("main", id)); }

std::optional<Answer> Harness::call(const std::string& command, const fw::Json& args) {
  // send() returns the call's id, which is then used to find its reply.
  const std::string id = send(command, args);
  return wait_for(id);
}

std::optional<Answer> Harness::wait_for(const std::string& id) const {
  // A plugin that works on a thread of its own posts its answer back to the loop; a call that has
  // no answer after this long has none coming.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (true) {
    // Draining runs the loop's pending work first, so a reply posted from a plugin thread is in
    // place before the lookup.
    app_.backend->drain();
    if (auto answer = answer_of(id)) return answer;
    if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
    // Waits 50 µs between rounds.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void Harness::exit() const {
  app_.handle().exit(0);
  // Draining after exit(0) lets the loop carry out the exit before returning.
  app_.backend->drain();
}

}  // namespace plugintest
