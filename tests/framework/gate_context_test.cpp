// The gate over the program's own grant tables, as the built context hands them to the framework.
#include <gtest/gtest.h>

#include "brenvo/context.hpp"

namespace fw {
namespace {

// Built once, with an empty asset table, in a function-local static that all tests share. The
// returned reference stays valid for the rest of the run.
const AccessAuthority& program_gate() {
  static const AppContext context = brenvo::build_app_context(AssetTable::empty());
  return context.authority;
}

// The admitted grants of a decision (copies, for comparing), or nothing when it is not an admission.
inline std::optional<std::vector<CommandGrant>> admitted_grants(const AccessDecision& decision) {
  if (decision.outcome != AccessDecision::Outcome::Admitted) return std::nullopt;
  return std::vector<CommandGrant>(decision.grants.begin(), decision.grants.end());
}

// Empty window and web view labels are enough, because only the NoGrantNeeded outcome is asked
// about.
inline bool needs_grant(const AccessAuthority& authority, std::string_view command, const OriginKind& origin) {
  return authority.check_call_access(command, "", "", origin).outcome != AccessDecision::Outcome::NoGrantNeeded;
}

const OriginKind local = LocalOrigin{};
// Every program grant is for the local origin, so any call from this page is refused.
const OriginKind remote = RemoteOrigin{"https://evil.example/app"};

// origin defaults to local, so only the remote cases name one.
struct Case {
  const char* command;
  const char* window;
  std::size_t grants;  // 0: refused
  OriginKind origin = local;
};

// The web view label "any-webview" is passed, so each admission here rests on the window label. A
// count of 2 means two grants cover the command, as with window|is_visible. "map_" and "map_a/b"
// still fit "map_*", so the star matches an empty rest and a "/".
TEST(ProgramGate, AdmitsGrantedCommandsFromTheProgramsWindows) {
  const Case cases[] = {
      {"plugin:dialog|message", "main", 1},
      {"plugin:fs|read_file", "zenth_studio", 1},
      {"plugin:fs|read_file", "zenth_3f2a9c1e", 1},
      {"plugin:fs|read_file", "map_3f2a9c1e", 1},
      {"plugin:fs|read_file", "charts_3f2a9c1e", 1},
      {"plugin:fs|read_file", "laps_3f2a9c1e", 1},
      {"plugin:fs|read_file", "map_", 1},
      {"plugin:fs|read_file", "map_a/b", 1},
      {"plugin:window|is_visible", "main", 2},
      {"plugin:window|set_size", "main", 1},
      {"plugin:window|internal_toggle_maximize", "main", 2},
      {"plugin:webview|create_webview_window", "main", 1},
      {"plugin:webview|webview_size", "main", 2},
      {"plugin:tray|new", "zenth_studio", 1},
      {"plugin:window|set_title", "map_3f2a9c1e", 1},
      {"plugin:window|set_title", "charts_3f2a9c1e", 1},
      {"plugin:window|set_title", "laps_3f2a9c1e", 1},
      {"plugin:window|set_title", "zenth_3f2a9c1e", 1},
      {"plugin:shell|open", "main", 1},
      {"plugin:app|version", "main", 1},
      {"plugin:path|resolve_directory", "main", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " in " + c.window);
    ASSERT_TRUE(needs_grant(program_gate(), c.command, c.origin));
    auto admitted = admitted_grants(program_gate().check_call_access(c.command, c.window, "any-webview", c.origin));
    ASSERT_TRUE(admitted);
    EXPECT_EQ(admitted->size(), c.grants);
  }
}

// Giving the web view label "main" does not rescue a window that fits no pattern. Patterns must
// match the whole label, so "xmap_1" and "my_zenth_1" fail, and "zenth" lacks the underscore.
TEST(ProgramGate, RefusesOtherWindowsAbsentKeysAndRemotePages) {
  const Case cases[] = {
      // labels that fit none of the five patterns
      {"plugin:dialog|message", "settings", 0},
      {"plugin:dialog|message", "Main", 0},
      {"plugin:dialog|message", "main2", 0},
      {"plugin:dialog|message", "main ", 0},
      {"plugin:fs|read_file", "xmap_1", 0},
      {"plugin:fs|read_file", "Map_1", 0},
      {"plugin:fs|read_file", "zenth", 0},
      {"plugin:window|set_title", "my_zenth_1", 0},
      // commands without a key
      {"plugin:fs|read_dir", "main", 0},
      {"plugin:shell|execute", "main", 0},
      {"plugin:window|hide", "main", 0},
      {"plugin:window|show", "main", 0},
      {"plugin:window|destroy", "main", 0},
      {"plugin:window|start_dragging", "main", 0},
      {"plugin:window|toggle_maximize", "main", 0},
      {"plugin:webview|create_webview", "main", 0},
      {"plugin:window-state|restore_state", "main", 0},
      // a name that differs from a key in case or by a further character
      {"plugin:Dialog|message", "main", 0},
      {"plugin:dialog|message ", "main", 0},
      {"plugin:dialog|messages", "main", 0},
      // every grant is for the local origin kind
      {"plugin:shell|open", "main", 0, remote},
      {"plugin:window|is_visible", "main", 0, remote},
      {"open_window", "main", 0, remote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " in " + c.window);
    // Each of these still needs a grant, so the refusal comes from the table rather than from the
    // command being free.
    ASSERT_TRUE(needs_grant(program_gate(), c.command, c.origin));
    EXPECT_FALSE(admitted_grants(program_gate().check_call_access(c.command, c.window, "main", c.origin)));
  }
}

// These hold from the local origin; the channel fetch command needs no grant from the remote page
// as well.
TEST(ProgramGate, LetsThroughWhatNeedsNoGrant) {
  for (const char* command : {"open_window", "open_zenth_studio", "open_multi_display", "get_platform_info"})
    EXPECT_FALSE(needs_grant(program_gate(), command, local)) << command;
  EXPECT_FALSE(needs_grant(program_gate(), channel_fetch_command, local));
  EXPECT_FALSE(needs_grant(program_gate(), channel_fetch_command, remote));
}

// window|is_visible is admitted by two equal grants, both for the local origin. They list the five
// window patterns, have no web view pattern and no scope id, and the program denies no command.
TEST(ProgramGate, AdmitsUnderTheShellWindowGrant) {
  auto admitted = admitted_grants(program_gate().check_call_access("plugin:window|is_visible", "main", "main", local));
  ASSERT_TRUE(admitted);
  ASSERT_EQ(admitted->size(), 2u);
  EXPECT_EQ((*admitted)[0], (*admitted)[1]);
  const CommandGrant& grant = (*admitted)[0];
  EXPECT_EQ(grant.origin, local);
  std::vector<std::string> windows;
  for (const auto& p : grant.windowPatterns) windows.push_back(p.text());
  EXPECT_EQ(windows, (std::vector<std::string>{"charts_*", "laps_*", "main", "map_*", "zenth_*"}));
  EXPECT_TRUE(grant.webviewPatterns.empty());
  EXPECT_FALSE(grant.scopeId);
  EXPECT_TRUE(program_gate().grants().deniedCommands.empty());
}

// The fs module gets four allow entries in this order and no deny entry; dialog and shell get no
// scope.
TEST(ProgramGate, HandsTheFileScopeToTheFileModuleOnly) {
  auto fs = program_gate().global_scope("fs");
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->allow, (std::vector<ScopeEntry>{Json{{"path", "$HOME/**"}}, Json{{"path", "$DOWNLOAD/**"}},
                                                Json{{"path", "$DOCUMENT/**"}}, Json{{"path", "$DESKTOP/**"}}}));
  EXPECT_TRUE(fs->deny.empty());
  EXPECT_FALSE(program_gate().global_scope("dialog"));
  EXPECT_FALSE(program_gate().global_scope("shell"));
}

}  // namespace
}  // namespace fw
