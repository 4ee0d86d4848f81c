// fw-gtk-probe: the GTK backend without the application core, for trying the backend by hand.
// Opens one window on the URL argument, answers every page call whose key and page are right with
// "echo", shows a tray icon whose menu item "quit" ends the loop with 0.
#include <cstdio>
#include <vector>

#include "fw/gtk.hpp"
#include "fw/icon_folder.hpp"
#include "fw/wire.hpp"

namespace fw::scripts {
extern const std::string_view invoke;
}

namespace {

// Key of the third tray menu entry; on_menu_activated ends the loop with 0 when it sees it.
constexpr std::uint64_t quit_key = 3;

fw::MenuEntry entry(std::uint64_t key, const char* id, const char* text) {
  fw::MenuEntry entry;
  entry.key = key;
  entry.id = id;
  entry.text = text;
  return entry;
}

// Opens the window and tray once the backend reports it is ready, prints each window, page, menu
// and tray event to stdout, and asks the backend to exit on quit, on window destruction or when an
// exit is requested.
class Probe final : public fw::RuntimeEvents {
 public:
  Probe(fw::Backend& backend, const char* url) : backend_(backend), url_(url) {}
  // A window failure prints the error and exits with 1; a tray failure is only printed and the
  // window stays.
  void on_ready() override {
    fw::WindowConfig config;
    config.label = "main";
    config.page_url = url_;
    config.title = "probe";
    config.width = 1280;
    config.height = 800;
    config.min_width = 900;
    config.min_height = 600;
    config.center = true;
    auto window = backend_.create_window(config);
    if (!window) {
      std::fprintf(stderr, "window: %s\n", window.error().display().c_str());
      (void)backend_.request_exit(1);
      return;
    }
    window_ = std::move(*window);
    // 64x64 RGBA, every byte 0xff, then each pixel's second byte set to 0x40, giving (255, 64,
    // 255, 255) per pixel.
    static std::vector<std::uint8_t> pixels(64 * 64 * 4, 0xff);
    for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i + 1] = 0x40;
    fw::TrayConfig tray;
    tray.id = "probe";
    tray.icon = fw::IconImage{pixels, 64, 64};
    tray.tooltip = "probe";
    tray.icon_folder = fw::runtime_folder(fw::PathResolver::system("fw-gtk-probe"), "fw-gtk-probe");
    tray.menu = {entry(1, "one", "First"), entry(2, "two", "Second"), entry(quit_key, "quit", "Quit")};
    auto made = backend_.create_tray(tray);
    if (made) tray_ = std::move(*made);
    else std::fprintf(stderr, "tray: %s\n", made.error().display().c_str());
  }
  // Prints the final size, drops the window, then ends the loop with 0.
  void on_window_destroyed(const std::string& label, const fw::WindowGeometry& g) override {
    std::printf("destroyed %s %ux%u\n", label.c_str(), g.width, g.height);
    window_.reset();
    (void)backend_.request_exit(0);
  }
  // Each message gets exactly one reply on its token: an empty string unless the envelope opens,
  // its key equals the one set in main and its page matches the message's.
  void on_page_message(const fw::PageMessage& m) override {
    auto envelope = fw::wire::open_envelope(m.text);
    const bool ok = envelope && envelope->key == "probe-key" && envelope->page == m.page;
    auto id = ok ? fw::wire::leading_id(envelope->request) : std::nullopt;
    // The answer is the JSON string literal "echo"; a request with no leading id also gets the
    // empty reply.
    backend_.reply(m.token, id ? fw::wire::reply_text(*id, true, "\"echo\"") : std::string());
  }
  void on_page_changed(const std::string& webview, std::uint64_t page) override {
    std::printf("page %s %llu\n", webview.c_str(), static_cast<unsigned long long>(page));
  }
  void on_window_changed(const std::string& label, const fw::WindowChange& change) override {
    std::printf("changed %s %zu\n", label.c_str(), change.index());
    std::fflush(stdout);
  }
  void on_menu_activated(const fw::MenuActivation& activation) override {
    std::printf("menu %s %llu\n", activation.tray.c_str(), static_cast<unsigned long long>(activation.key));
    std::fflush(stdout);
    if (activation.key == quit_key) (void)backend_.request_exit(0);
  }
  void on_tray_click(const std::string& tray_id, const fw::TrayClick& click) override {
    std::printf("click %s %d,%d\n", tray_id.c_str(), click.x, click.y);
    std::fflush(stdout);
  }
  void on_exit_requested(int code) override { (void)backend_.request_exit(code); }
  // No page counts as local.
  [[nodiscard]] bool is_local_page(std::string_view) const override { return false; }

 private:
  fw::Backend& backend_;
  const char* url_;
  std::unique_ptr<fw::NativeWindow> window_;
  std::unique_ptr<fw::NativeTray> tray_;
};

}  // namespace

// Without a URL argument it returns 2 before any backend exists. The page scripts and key are set
// before run, and the key must match the check in on_page_message.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  auto backend = fw::gtk::make_backend();
  backend->set_page_scripts({{fw::scripts::invoke}, "probe-key"});
  Probe probe(*backend, argv[1]);
  return backend->run(probe);
}
