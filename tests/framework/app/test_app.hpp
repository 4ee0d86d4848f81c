/*
 * make_context assembles the settings and wraps the given grant table in an AccessAuthority, and
 * Harness hands both to a Builder over a headless backend. The harness keeps a pointer to that
 * backend and an optional App that stays empty if building fails. start() must come before any
 * event is expected, because it reports ready and drains the queue.
 */
#pragma once
// A small application on the headless backend: one configured window `main` on an external page,
// grant tables built by hand, and plugins and callbacks of the test's choosing.
#include <memory>
#include <string>
#include <vector>

#include "fw/app.hpp"
#include "fw/headless.hpp"

namespace fw::testing {

// It serves both as the base of the main window's page and as the only app origin, so that page is
// classed as local.
inline constexpr const char* app_origin = "https://app.example.test";

// Gives each command one grant for the local origin that matches any of the given window labels,
// with no web view patterns and no scope id. With no windows, the grant carries no window pattern
// at all.
inline GrantTable grants_for(std::vector<std::string> commands, std::vector<std::string> windows) {
  GrantTable table;
  for (auto& command : commands) {
    CommandGrant grant{LocalOrigin{}, {}, {}, std::nullopt};
    for (auto& w : windows) grant.windowPatterns.push_back(*GlobPattern::compile(w));
    table.allowedCommands.insert(command, {grant});
  }
  return table;
}

inline AppContext make_context(GrantTable grants = {}) {
  AppSettings settings;
  settings.appName = "Test";
  settings.appVersion = "0.1.0";
  settings.appIdentifier = "test.app";
  WindowDescriptor main;
  // The page lives under app_origin, at "/app", so it falls within the origin registered below.
  main.url = WebviewUrl{WebviewUrl::Kind::External, "", *Url::parse(std::string(app_origin) + "/app")};
  main.title = "Main";
  main.center = true;
  settings.windows.push_back(main);
  // Without this entry the main window's external page would not be among the app origins.
  settings.security.appOrigins.push_back(*Url::parse(app_origin));
  settings.globalApiInjection = true;
  return AppContext{std::move(settings), {}, std::nullopt, std::nullopt, std::nullopt,
                    AccessAuthority({}, std::move(grants)), std::make_unique<AssetTable>(AssetTable::empty()),
                    std::vector<std::string_view>{"/* api 1 */", "/* api 2 */"}};
}

struct Harness {
  headless::Backend* backend = nullptr;
  std::optional<App> app;

  Harness(Builder builder, AppContext context) {
    // The backend is reached before build consumes the builder, since the builder cannot be asked
    // afterwards.
    backend = &headless::from(builder.backend());
    auto built = std::move(builder).build(std::move(context));
    // If build fails, app stays empty.
    if (built) app.emplace(std::move(*built));
  }
  explicit Harness(AppContext context = make_context())
      : Harness(Builder(std::make_unique<headless::Backend>()), std::move(context)) {}

  // Reports ready and runs what it queued.
  void start() {
    // Start first, then drain, so that what starting queued has run when start() returns.
    backend->start(app->events());
    backend->drain();
  }
  AppHandle handle() const { return app->handle(); }
};

}  // namespace fw::testing
