/*
 * Opens windows for page commands, or brings forward one that already has the label. Each function
 * first asks focus_existing and returns the focus result when a window exists. Otherwise it builds
 * the page URL, creates a resizable window and turns the build result into a plain success or
 * error through created. open_window checks any route against the application's origin. The
 * session functions first reject ids whose eight-byte label cut would split a UTF-8 character.
 */
#include "window_commands.hpp"

#include <string>

#include "fw/window.hpp"
#include "pages.hpp"
#include "session.hpp"
#include "shell_constants.hpp"

namespace brenvo {

namespace {

// BASE_URL + route, refused unless it is a page of BASE_URL's own origin. A second "/" or "\" would
// make the route a network-path reference for any reader that resolves it against the page, so it
// is refused as well.
fw::Result<fw::Url> route_page(std::string_view route) {
  if (!route.starts_with('/'))
    return fw::fail(fw::ErrorKind::Other, "route `" + std::string(route) + "` must begin with \"/\"");
  // Only the second byte is tested. "//x" and "/\x" fail here, while "/a//b" goes on to the origin
  // check.
  if (route.size() > 1 && (route[1] == '/' || route[1] == '\\'))
    return fw::fail(fw::ErrorKind::Other, "route `" + std::string(route) + "` must not begin with two slashes");
  auto base = fw::Url::parse(base_url);
  if (!base) return std::unexpected(base.error());
  auto page = page_url(route);
  if (!page) return std::unexpected(page.error());
  // The final guard: any route whose resolved page has a different origin from base_url fails,
  // whatever page_url made of it.
  if (!page->same_origin(*base))
    return fw::fail(fw::ErrorKind::Other, "route `" + std::string(route) + "` leaves the application's origin");
  return page;
}

// Focuses the window if there is one: nothing when there is none, else the focus request's result.
std::optional<fw::Result<void>> focus_existing(const fw::AppHandle& app, std::string_view label) {
  auto window = app.get_window(label);
  if (!window) return std::nullopt;
  return window->set_focus();
}

fw::Result<void> created(fw::Result<fw::Window> window) {
  if (!window) return std::unexpected(window.error());
  return {};
}

}  // namespace

fw::Result<void> open_window(const fw::AppHandle& app, std::string_view label, std::string_view title,
                             std::string_view route, double width, double height) {
  // When the window exists, its focus result is returned as is. The given title, size and route
  // are then ignored, even if they differ from the open window's.
  if (auto focused = focus_existing(app, label)) return *focused;
  auto page = route_page(route);
  if (!page) return std::unexpected(page.error());
  return created(fw::WindowBuilder(app, std::string(label), external_page(std::move(*page)))
                     .title(std::string(title))
                     .inner_size(width, height)
                     .resizable(true)
                     .center()
                     .build());
}

fw::Result<void> open_zenth_studio(const fw::AppHandle& app, std::string_view session_id) {
  // The check comes before the label is cut, so short_session_id never splits a character here.
  if (auto cut = check_session_id_cut(session_id); !cut) return cut;
  const std::string label = "zenth_" + std::string(short_session_id(session_id));
  if (auto focused = focus_existing(app, label)) return *focused;
  // Unlike open_window, the session route does not pass through route_page's checks.
  auto page = page_url(session_route(session_id));
  if (!page) return std::unexpected(page.error());
  return created(fw::WindowBuilder(app, label, external_page(std::move(*page)))
                     .title("Brenvo Zenth Studio")
                     .inner_size(1400.0, 900.0)
                     .resizable(true)
                     .center()
                     .build());
}

fw::Result<void> open_multi_display(const fw::AppHandle& app, std::string_view session_id) {
  if (auto cut = check_session_id_cut(session_id); !cut) return cut;
  const auto requests = session_window_requests(session_id);
  for (const WindowRequest& request : requests) {
    // An existing window is skipped whether or not its focus succeeded. Windows created earlier in
    // the loop stay open when a later creation fails.
    if (focus_existing(app, request.label)) continue;  // a failed focus request is dropped
    auto page = fw::Url::parse(request.url);
    if (!page) return std::unexpected(page.error());
    auto window = created(fw::WindowBuilder(app, request.label, external_page(std::move(*page)))
                              .title(request.title)
                              .inner_size(request.width, request.height)
                              .resizable(true)
                              .build());
    if (!window) return window;
  }
  return {};
}

}  // namespace brenvo
