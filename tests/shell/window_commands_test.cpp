/*
 * Tests open_window, open_zenth_studio and open_multi_display against a running headless shell. If
 * a window with the label exists, it is focused, not reopened. New windows open only on routes
 * under the application's base URL. Labels take the first eight bytes of a session id, and the
 * full id is percent-encoded into the page query. open_multi_display is tested with some of its
 * three windows already open, with focus failing and with creation failing. The WindowCommands
 * fixture gives each test a fresh shell with only main open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glib.h>

#include "fw/url.hpp"
#include "fw/window.hpp"
#include "session.hpp"
#include "shell_constants.hpp"
#include "shell_fixture.hpp"
#include "window_commands.hpp"

namespace brenvo {
namespace {

using ::testing::ElementsAre;

// The framework's refusal text for labels with characters outside the allowed set; blank and
// dotted labels and a bad short id all produce it.
const std::string label_rule_error =
    "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

class WindowCommands : public ::testing::Test {
 protected:
  testing::RunningShell shell;
  fw::headless::Backend& backend = shell.backend();
  fw::AppHandle app = shell.handle();

  std::string page(const std::string& suffix) const { return std::string(base_url) + suffix; }
  // Empty for success, so one EXPECT_EQ checks both the outcome and the message.
  static std::string error_of(const fw::Result<void>& r) { return r ? "" : r.error().display(); }
};

TEST_F(WindowCommands, OpenWindowOnMainFocusesItUnchanged) {
  const fw::WindowConfig before = backend.window("main")->config;
  backend.cover_all();
  // For an existing label the other arguments are ignored: title, URL and size stay as they were
  // and nothing is created.
  EXPECT_TRUE(open_window(app, "main", "Other", "/elsewhere", 10, 20));
  EXPECT_EQ(backend.front_window(), "main");
  EXPECT_EQ(backend.window("main")->config.title, before.title);
  EXPECT_EQ(backend.window("main")->url, before.page_url);
  EXPECT_EQ(backend.window("main")->config.width, before.width);
  EXPECT_EQ(backend.windows_created(), 1u);
}

TEST_F(WindowCommands, OpenWindowOnMinimisedMainLeavesItMinimised) {
  backend.minimize("main");
  EXPECT_TRUE(open_window(app, "main", "T", "/app", 800, 600));
  // Focusing does not restore a minimised window.
  EXPECT_TRUE(backend.window("main")->minimized);
}

TEST_F(WindowCommands, OpenWindowOpensCentredResizableOnceThenFocuses) {
  ASSERT_TRUE(open_window(app, "reports", "Reports", "/app", 800, 600));
  const auto* w = backend.window("reports");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->config.page_url, page("/app"));
  EXPECT_EQ(w->config.title, "Reports");
  EXPECT_TRUE(w->config.center);
  EXPECT_TRUE(w->config.resizable);
  backend.cover_all();
  EXPECT_TRUE(open_window(app, "reports", "Reports", "/app", 800, 600));
  // main plus reports make 2, so the second call reused the window and brought it to the front.
  EXPECT_EQ(backend.windows_created(), 2u);
  EXPECT_EQ(backend.front_window(), "reports");
}

TEST_F(WindowCommands, FailedFocusIsAnErrorForOpenWindowAndStudio) {
  ASSERT_TRUE(open_zenth_studio(app, "abc"));
  backend.fail_focus_requests(fw::Error{fw::ErrorKind::Runtime, "cannot deliver"});
  // These two commands return a focus failure, while the tray's dashboard item and
  // open_multi_display drop it.
  EXPECT_EQ(error_of(open_window(app, "main", "T", "/app", 1, 1)), "runtime error: cannot deliver");
  EXPECT_EQ(error_of(open_zenth_studio(app, "abc")), "runtime error: cannot deliver");
}

struct RouteCase {
  const char* name;
  const char* label;
  const char* route;
  bool opens;
  const char* error;           // the exact text, or "" when any refusal text will do
  const char* page = nullptr;  // the page opened, after BASE_URL, where the row checks it
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class OpenWindowRoutes : public WindowCommands, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(OpenWindowRoutes, OpensOnlyPagesOfTheApplicationsOrigin) {
  const RouteCase& c = GetParam();
  const auto result = open_window(app, c.label, "T", c.route, 800, 600);
  ASSERT_EQ(result.has_value(), c.opens) << error_of(result);
  // An empty expected error accepts any refusal text.
  if (!c.opens && *c.error) {
    EXPECT_EQ(error_of(result), c.error);
  }
  // A refused route leaves no window behind: only main stays open.
  EXPECT_EQ(backend.open_windows().size(), c.opens ? 2u : 1u);
  if (!c.opens) return;
  auto opened = fw::Url::parse(backend.window(c.label)->config.page_url);
  ASSERT_TRUE(opened.has_value());
  // Whatever the route, the opened page must share scheme, host and port with the base URL.
  EXPECT_TRUE(opened->same_origin(*fw::Url::parse(base_url)));
  if (c.page) {
    EXPECT_EQ(backend.window(c.label)->config.page_url, page(c.page));
  }
}

// Accepted routes start with one slash and stay paths even when the text after the slash looks
// like a host. The refused routes are relative, absolute, protocol-relative and backslash forms, a
// control byte and an invalid escape. The encoding row expects spaces, braces, pipe, caret, quote,
// angle brackets, backslash, backtick and non-ASCII bytes to be percent-encoded, as a browser's
// URL parser does.
INSTANTIATE_TEST_SUITE_P(
    Routes, OpenWindowRoutes,
    ::testing::Values(RouteCase{"app", "w", "/app", true, ""}, RouteCase{"at_sign", "w", "/@evil.com", true, ""},
                      RouteCase{"query_fragment", "w", "/a?b=c#d", true, ""},
                      RouteCase{"encoded_as_a_browser_does", "w", "/a b/{x}?q=a b|^\"<>\\`\xC3\xA9#f g`", true, "",
                                "/a%20b/%7Bx%7D?q=a%20b%7C%5E%22%3C%3E%5C%60%C3%A9#f%20g%60"},
                      RouteCase{"control_byte", "w", "/\x01", false, ""},
                      RouteCase{"no_slash", "w", "app", false, ""}, RouteCase{"empty", "w", "", false, ""},
                      RouteCase{"absolute_url", "w", "https://evil.example/", false, ""},
                      RouteCase{"network_path", "w", "//other.host/x", false, ""},
                      RouteCase{"backslash", "w", "/\\evil.com", false, ""},
                      RouteCase{"bad_escape", "w", "/%zz", false, ""},
                      RouteCase{"label_blank", "a b", "/app", false, label_rule_error.c_str()},
                      RouteCase{"label_dot", "a.b", "/app", false, label_rule_error.c_str()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowCommands, ExistingLabelIsFocusedWithoutLookingAtTheRoute) {
  // This route would be refused for a new window, but an existing label is only focused, so the
  // call succeeds.
  EXPECT_TRUE(open_window(app, "main", "T", "no-slash", 800, 600));
}

// session_id is the input; label and query are the expected window label and the percent-encoded
// id in the page URL.
struct StudioCase {
  const char* name;
  std::string session_id;
  std::string label;
  std::string query;
};
void PrintTo(const StudioCase& c, std::ostream* os) { *os << c.name; }

class StudioIds : public WindowCommands, public ::testing::WithParamInterface<StudioCase> {};

TEST_P(StudioIds, LabelFromTheFirstEightBytesPageFromTheEncodedId) {
  const StudioCase& c = GetParam();
  ASSERT_TRUE(open_zenth_studio(app, c.session_id));
  const auto* w = backend.window(c.label);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->config.page_url, page("/zenth?session=" + c.query));
  EXPECT_EQ(w->config.title, "Brenvo Zenth Studio");
  EXPECT_EQ(w->config.width, 1400.0);
  EXPECT_EQ(w->config.height, 900.0);
  EXPECT_TRUE(w->config.center);
  // The page's query holds exactly one parameter, the session.
  const std::string query = "session=" + c.query;
  // GLib decodes the query on its own, so an id whose &, =, # or space were left unencoded would
  // show up as extra parameters or a changed value.
  GHashTable* params = g_uri_parse_params(query.c_str(), -1, "&", G_URI_PARAMS_NONE, nullptr);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(g_hash_table_size(params), 1u);
  EXPECT_EQ(std::string(static_cast<const char*>(g_hash_table_lookup(params, "session"))), c.session_id);
  g_hash_table_unref(params);
}

// Labels keep at most eight bytes of the id: a five-byte id stays whole, the uuid keeps its first
// eight characters and an empty id leaves only the prefix. In the query, letters, digits and - _ .
// ~ stay as they are, while every other byte, including those past the cut, is percent-encoded.
INSTANTIATE_TEST_SUITE_P(
    Ids, StudioIds,
    ::testing::Values(StudioCase{"five_bytes", "ab-12", "zenth_ab-12", "ab-12"},
                      StudioCase{"uuid", "3f2b8c1e-9a4d-4e7b-8c2f-1d6e5a9b0c3d", "zenth_3f2b8c1e",
                                 "3f2b8c1e-9a4d-4e7b-8c2f-1d6e5a9b0c3d"},
                      StudioCase{"empty", "", "zenth_", ""},
                      StudioCase{"reserved_bytes", "abcdefgh&view=x#top y", "zenth_abcdefgh",
                                 "abcdefgh%26view%3Dx%23top%20y"},
                      StudioCase{"unreserved_kept", "Az09-_ab.~", "zenth_Az09-_ab", "Az09-_ab.~"},
                      StudioCase{"multibyte_after_cut", "abcdefgh\xC3\xA9", "zenth_abcdefgh", "abcdefgh%C3%A9"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WindowCommands, CutInsideACharacterIsRefusedAndTouchesNoWindow) {
  const std::string cut = "abcdefg\xC3\xA9";  // the ninth byte continues the seventh's character
  const auto studio = open_zenth_studio(app, cut);
  const auto multi = open_multi_display(app, cut);
  ASSERT_FALSE(studio);
  ASSERT_FALSE(multi);
  // Both commands cut the id at eight bytes and refuse a cut that splits a multibyte character,
  // with the same error and before making any window.
  EXPECT_EQ(error_of(studio), error_of(multi));
  EXPECT_EQ(backend.windows_created(), 1u);
}

TEST_F(WindowCommands, IdsAgreeingInTheirFirstEightBytesShareWindows) {
  ASSERT_TRUE(open_multi_display(app, "session-1-first"));
  ASSERT_TRUE(open_zenth_studio(app, "session-1-first"));
  ASSERT_TRUE(open_multi_display(app, "session-2-second"));
  ASSERT_TRUE(open_zenth_studio(app, "session-2-second"));
  // Labels use only the first eight bytes, so both ids map to session- and the second pair of
  // calls just focuses the windows made by the first.
  EXPECT_THAT(backend.open_windows(),
              ElementsAre("main", "map_session-", "charts_session-", "laps_session-", "zenth_session-"));
  // The map page keeps the first id.
  EXPECT_EQ(backend.window("map_session-")->url, page("/zenth?session=session-1-first&view=map"));
}

TEST_F(WindowCommands, MultiDisplayOpensTheThreeSessionWindows) {
  ASSERT_TRUE(open_multi_display(app, "s1"));
  EXPECT_THAT(backend.open_windows(), ElementsAre("main", "map_s1", "charts_s1", "laps_s1"));
  struct Expected {
    const char* label;
    const char* title;
    const char* view;
    double width, height;
  };
  for (const Expected& e : {Expected{"map_s1", "Track Map", "map", 800, 600},
                            Expected{"charts_s1", "Telemetry Charts", "charts", 1000, 600},
                            Expected{"laps_s1", "Lap Analysis", "laps", 600, 800}}) {
    const auto& config = backend.window(e.label)->config;
    EXPECT_EQ(config.title, e.title);
    EXPECT_EQ(config.page_url, page(std::string("/zenth?session=s1&view=") + e.view));
    EXPECT_EQ(config.width, e.width);
    EXPECT_EQ(config.height, e.height);
    // Unlike the studio window, these are not centred and have no set x position.
    EXPECT_FALSE(config.center);
    EXPECT_FALSE(config.x.has_value());
    EXPECT_TRUE(config.resizable);
  }
}

TEST_F(WindowCommands, MultiDisplayWithChartsOpenOpensMapAndLapsAroundIt) {
  ASSERT_TRUE(open_window(app, "charts_s1", "Charts", "/mine", 300, 300));
  const auto charts_serial = backend.window("charts_s1")->serial;
  ASSERT_TRUE(open_multi_display(app, "s1"));
  EXPECT_THAT(backend.open_windows(), ElementsAre("main", "charts_s1", "map_s1", "laps_s1"));
  // The same serial and URL show the existing charts window was only focused, not replaced; map
  // and laps are created around it, giving main, charts, map, laps.
  EXPECT_EQ(backend.window("charts_s1")->serial, charts_serial);
  EXPECT_EQ(backend.window("charts_s1")->url, page("/mine"));
}

TEST_F(WindowCommands, MultiDisplayDropsFailedFocusRequests) {
  ASSERT_TRUE(open_window(app, "charts_s1", "Charts", "/mine", 300, 300));
  backend.fail_focus_requests(fw::Error{fw::ErrorKind::Runtime, "cannot deliver"});
  // Focusing the existing charts window fails, yet the command succeeds and still opens the
  // others.
  EXPECT_TRUE(open_multi_display(app, "s1"));
  EXPECT_THAT(backend.open_windows(), ElementsAre("main", "charts_s1", "map_s1", "laps_s1"));
}

TEST_F(WindowCommands, MultiDisplayWithABadShortIdOpensNothing) {
  // The first eight bytes, "ab cdefg", contain a space, so the label check fails before any window
  // opens.
  EXPECT_EQ(error_of(open_multi_display(app, "ab cdefgh-rest")), label_rule_error);
  EXPECT_THAT(backend.open_windows(), ElementsAre("main"));
}

TEST_F(WindowCommands, MultiDisplayStopsAtTheFirstFailedCreation) {
  ASSERT_TRUE(open_window(app, "map_s1", "Map", "/map", 300, 300));
  // map_s1 exists and is focused, so charts is the first creation tried; it fails and laps is
  // never attempted.
  backend.fail_next_window(fw::Error{fw::ErrorKind::Other, "no web view"});
  EXPECT_EQ(error_of(open_multi_display(app, "s1")), "no web view");
  EXPECT_THAT(backend.open_windows(), ElementsAre("main", "map_s1"));
}

TEST(SessionWindowRequests, RowsInOrderMapChartsLaps) {
  // Builds the rows without touching any window; a two-byte id is short enough to appear whole in
  // the labels.
  const auto rows = session_window_requests("id");
  const std::string session = std::string(base_url) + "/zenth?session=id";
  EXPECT_THAT(rows, ElementsAre(WindowRequest{"map_id", "Track Map", session + "&view=map", 800, 600},
                                WindowRequest{"charts_id", "Telemetry Charts", session + "&view=charts", 1000, 600},
                                WindowRequest{"laps_id", "Lap Analysis", session + "&view=laps", 600, 800}));
}

}  // namespace
}  // namespace brenvo
