#pragma once
// The headless test application: a real fw::App on a headless backend that the test keeps, built
// from a context whose parts are named, with the plugins and callbacks of the test's choosing. A
// page call goes the whole road: the posted text, call key, page, request, origin kind, gate,
// handler and reply.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw/app.hpp"
#include "fw/headless.hpp"

namespace fw::testing {

// The origin of the application's pages in tests; its pages are local.
inline constexpr const char* app_origin = "https://app.example.test";

// One local grant per command, for windows matching `windows`.
GrantTable grants_for(const std::vector<std::string>& commands, const std::vector<std::string>& windows);

// Settings with the identity texts and one window `main` (title "Main", centred) on
// app_origin + "/app", whose origin is the application's.
AppSettings app_settings();

// The parts of an AppContext that tests choose; the others stay empty.
struct ContextParts {
  AppSettings settings = app_settings();
  GrantTable grants;
  std::optional<std::vector<std::string_view>> scripts;
  bool assets = true;  // the empty asset table, or none
};
AppContext make_context(ContextParts parts);
// app_settings(), `grants` and two page-API scripts.
AppContext make_context(GrantTable grants = {});

class HeadlessApp {
 public:
  using Prepare = std::function<void(Builder&)>;

  // Builds the application; `prepare` registers plugins and callbacks on the builder.
  explicit HeadlessApp(AppContext context = make_context(), const Prepare& prepare = {});
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;
  virtual ~HeadlessApp();

  // Reports ready and runs what it queued.
  void start();
  [[nodiscard]] AppHandle handle() const { return app->handle(); }

  // One page call from `window` as the page's invoke function writes it; runs the loop until it is
  // idle and returns the call's id.
  std::string send(const std::string& window, const std::string& command, const Json& args = Json::object());
  // The answer of the call `id` once it has come.
  [[nodiscard]] std::optional<headless::Reply> answer_of(const std::string& window, const std::string& id) const;
  // send, then answer_of.
  std::optional<headless::Reply> call(const std::string& window, const std::string& command,
                                      const Json& args = Json::object());

  std::shared_ptr<headless::Backend> kept_backend = std::make_shared<headless::Backend>();
  headless::Backend* backend = kept_backend.get();
  std::optional<App> app;
  std::optional<Error> build_error;

 private:
  int next_id_ = 0;
};

}  // namespace fw::testing
