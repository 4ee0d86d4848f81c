#include "shell_fixture.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "run.hpp"

namespace brenvo::testing {

std::filesystem::path isolated_config_dir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvo-shell-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return std::filesystem::path(pattern);
  }();
  std::filesystem::remove(window_state_file());
  return dir;
}

std::filesystem::path window_state_file() {
  return std::filesystem::path(getenv("XDG_CONFIG_HOME")) / "app.quillmark.desktop" / ".window-state.json";
}

namespace {

class Lent final : public fw::Backend {
 public:
  explicit Lent(fw::headless::Backend& real) : real_(real) {}
  [[nodiscard]] std::string_view name() const override { return real_.name(); }
  void set_page_scripts(fw::PageScripts scripts) override { real_.set_page_scripts(std::move(scripts)); }
  void set_application_id(std::string_view identifier) override { real_.set_application_id(identifier); }
  fw::Result<std::unique_ptr<fw::NativeWindow>> create_window(const fw::WindowConfig& config) override {
    return real_.create_window(config);
  }
  fw::Result<std::unique_ptr<fw::NativeTray>> create_tray(const fw::TrayConfig& config) override {
    return real_.create_tray(config);
  }
  fw::DialogService& dialogs() override { return real_.dialogs(); }
  int run(fw::RuntimeEvents& events) override { return real_.run(events); }
  fw::Result<void> request_exit(int code) override { return real_.request_exit(code); }
  void post(std::function<void()> task) override { real_.post(std::move(task)); }
  [[nodiscard]] std::vector<fw::WorkArea> work_areas() const override { return real_.work_areas(); }

 private:
  fw::headless::Backend& real_;
};

}  // namespace

std::unique_ptr<fw::Backend> lend(fw::headless::Backend& backend) { return std::make_unique<Lent>(backend); }

RunningShell::RunningShell() {
  isolated_config_dir();
  fw::Builder builder(lend(backend_));
  prepare_builder(builder);
  auto context = build_context_on_thread(&run_context_builder, std::make_unique<fw::AssetTable>(fw::AssetTable::empty()));
  EXPECT_TRUE(context.has_value());
  auto app = std::move(builder).build(std::move(*context));
  EXPECT_TRUE(app.has_value()) << app.error().display();
  app_.emplace(std::move(*app));
  backend_.start(app_->events());
  backend_.drain();
}

RunningShell::~RunningShell() { app_.reset(); }

fw::headless::Reply RunningShell::call(const std::string& window, const std::string& command, const fw::Json& args) {
  const std::string id = std::to_string(++next_id_);
  backend_.call(window, fw::Json{{"cmd", command}, {"id", id}, {"args", args}}.dump());
  backend_.drain();
  for (const auto& reply : backend_.replies(window))
    if (reply.id == id) return reply;
  ADD_FAILURE() << "no reply to " << command;
  return {};
}

}  // namespace brenvo::testing
