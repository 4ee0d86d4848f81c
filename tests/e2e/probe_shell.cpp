// The shell on the desktop backend with one more page script, which calls a command as soon as
// any page has loaded, and a command handler that says on standard error which of those calls the
// gate let through. It shows which pages the program takes as its own, pages that run no script of
// their own included (WebKit's error pages), which the executable alone cannot show.
#include <cstdio>
#include <memory>

#include "context_thread.hpp"
#include "dispatch.hpp"
#include "fw/app.hpp"
#include "fw/gtk.hpp"
#include "fw/plugin.hpp"
#include "run.hpp"

namespace {

class PageProbe final : public fw::Plugin {
 public:
  [[nodiscard]] std::string_view name() const override { return "probe"; }
  [[nodiscard]] std::optional<std::string_view> page_script() const override {
    // What the call came to, and the page's text, go to the harness's server.
    return R"(window.addEventListener("load", async () => {
      // A call that the road drops gets no answer at all.
      const answer = await Promise.race([
          window.__BRENVO__.core.invoke("probe_page", {href: location.href}).then(() => "admitted", (e) => String(e)),
          new Promise((r) => setTimeout(() => r("no answer"), 3000))]);
      const text = document.body ? document.body.innerText.slice(0, 300) : "";
      fetch(")" PROBE_REPORT_URL R"(", {method: "POST", mode: "no-cors", body: JSON.stringify({href: location.href, answer, text})});
    });)";
  }
  bool handle(fw::Invoke&) override { return false; }
};

bool probe_dispatch(fw::Invoke& call) {
  if (call.command() != "probe_page") return brenvo::dispatch_command(call);
  auto href = call.text_arg("href");
  std::fprintf(stderr, "probe: admitted a call of the page %s\n", href ? href->c_str() : "?");
  call.resolve(fw::Json(nullptr));
  return true;
}

}  // namespace

int main() {
  fw::Builder builder(fw::gtk::make_backend());
  brenvo::prepare_builder(builder);
  builder.plugin(std::make_unique<PageProbe>()).invoke_handler(&probe_dispatch);
  return brenvo::start(std::move(builder), &brenvo::run_context_builder);
}
