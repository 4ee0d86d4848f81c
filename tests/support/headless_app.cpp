/*
 * Helpers for framework tests. grants_for gives the listed commands to the listed window patterns,
 * and app_settings and make_context put together a minimal context. HeadlessApp builds an app on a
 * kept headless backend and exchanges JSON calls with its pages. Its constructor keeps either the
 * built app or the build error, start hands the app's events to the backend, and send, answer_of
 * and call then talk to it through generated ids.
 */
#include "headless_app.hpp"

#include <nlohmann/json.hpp>

namespace fw::testing {

GrantTable grants_for(const std::vector<std::string>& commands, const std::vector<std::string>& windows) {
  GrantTable table;
  for (const auto& command : commands) {
    // Every command gets one grant from the local origin naming all the listed window patterns.
    CommandGrant grant{LocalOrigin{}, {}, {}, std::nullopt};
    for (const auto& w : windows) grant.windowPatterns.push_back(*GlobPattern::compile(w));
    table.allowedCommands.insert(command, {grant});
  }
  return table;
}

AppSettings app_settings() {
  AppSettings settings;
  settings.appName = "Test";
  settings.appVersion = "0.1.0";
  settings.appIdentifier = "test.app";
  WindowDescriptor main;
  main.url = WebviewUrl{WebviewUrl::Kind::External, "", *Url::parse(std::string(app_origin) + "/app")};
  main.title = "Main";
  main.center = true;
  settings.windows.push_back(main);
  settings.security.appOrigins.push_back(*Url::parse(app_origin));
  settings.globalApiInjection = true;
  return settings;
}

AppContext make_context(ContextParts parts) {
  AppContext context{.settings = std::move(parts.settings),
                     .package = {},
                     .appIcon = std::nullopt,
                     .windowIcon = std::nullopt,
                     .trayImage = std::nullopt,
                     .authority = AccessAuthority({}, std::move(parts.grants)),
                     .assets = parts.assets ? std::make_unique<AssetTable>(AssetTable::empty()) : nullptr,
                     .globalApiScripts = std::move(parts.scripts)};
  return context;
}

AppContext make_context(GrantTable grants) {
  return make_context(ContextParts{.grants = std::move(grants), .scripts = {{"/* api 1 */", "/* api 2 */"}}});
}

HeadlessApp::HeadlessApp(AppContext context, const Prepare& prepare) {
  Builder builder(kept_backend);
  if (prepare) prepare(builder);
  auto built = std::move(builder).build(std::move(context));
  if (built) app.emplace(std::move(*built));
  else build_error = built.error();
}

HeadlessApp::~HeadlessApp() = default;

void HeadlessApp::start() {
  backend->start(app->events());
  // Draining right after start lets the start-up work run before the caller's checks.
  backend->drain();
}

std::string HeadlessApp::send(const std::string& window, const std::string& command, const Json& args) {
  // Ids run c1, c2, ... within one HeadlessApp, so each reply in a window's list matches exactly
  // one call.
  const std::string id = "c" + std::to_string(++next_id_);
  nlohmann::ordered_json request;  // the id first, as the page's invoke function writes it
  request["id"] = id;
  request["cmd"] = command;
  request["args"] = args;
  backend->call(window, request.dump());
  backend->drain();
  return id;
}

std::optional<headless::Reply> HeadlessApp::answer_of(const std::string& window, const std::string& id) const {
  for (const auto& reply : backend->replies(window))
    if (reply.id == id) return reply;
  return std::nullopt;
}

std::optional<headless::Reply> HeadlessApp::call(const std::string& window, const std::string& command,
                                                 const Json& args) {
  // Does not wait: a reply delivered later, such as one from another thread, gives nullopt here,
  // which is why RunningShell::wait polls.
  return answer_of(window, send(window, command, args));
}

}  // namespace fw::testing
