/*
 * Builds an AccessAuthority over a hand-made grant table and checks check_call_access. The checks
 * cover which stored grants admit a call by command, window, web view and origin, and in what
 * order. They also confirm that the admitted grants are the stored objects, which commands need a
 * grant at all, and how global scopes are looked up by module.
 */
#include <gtest/gtest.h>

#include "fw/access.hpp"

namespace fw {
namespace {

// Every text here is a valid glob, so the compiled pattern is taken directly.
std::vector<GlobPattern> patterns(std::initializer_list<const char*> texts) {
  std::vector<GlobPattern> out;
  for (const char* text : texts) out.push_back(*GlobPattern::compile(text));
  return out;
}

// The scope id marks each grant, so that the admitted list shows which grants came back in which order.
CommandGrant grant(OriginKind origin, std::initializer_list<const char*> windows,
                   std::initializer_list<const char*> webviews, std::uint64_t marker) {
  return CommandGrant{std::move(origin), patterns(windows), patterns(webviews), marker};
}

// The admitted grants of a decision (copies, for comparing), or nothing when it is not an admission.
inline std::optional<std::vector<CommandGrant>> admitted_grants(const AccessDecision& decision) {
  // Refusals and calls that need no grant both give nothing, so a case only has to say which
  // markers it expects.
  if (decision.outcome != AccessDecision::Outcome::Admitted) return std::nullopt;
  return std::vector<CommandGrant>(decision.grants.begin(), decision.grants.end());
}

inline bool needs_grant(const AccessAuthority& authority, std::string_view command, const OriginKind& origin) {
  // The window and web view labels are empty. Only the NoGrantNeeded outcome counts as not needing
  // a grant, so both admission and refusal return true.
  return authority.check_call_access(command, "", "", origin).outcome != AccessDecision::Outcome::NoGrantNeeded;
}

const OriginKind local = LocalOrigin{};
OriginKind remote(const char* url) { return RemoteOrigin{url}; }

// "both" has two equal grants, "mixed" has four that differ by origin, window or web view, and
// "denied" is both allowed and denied. The fs module gets a global scope. has_app_manifest goes to
// the table, where it makes even open_window from the local origin need a grant.
AccessAuthority make_authority(bool has_app_manifest = false) {
  GrantTable table;
  table.allowedCommands.insert("plugin:m|both", {grant(local, {"main"}, {}, 1), grant(local, {"main"}, {}, 1)});
  table.allowedCommands.insert("plugin:m|mixed", {grant(local, {"main"}, {}, 1),
                                                  grant(remote("https://ok.example/*"), {"main"}, {}, 2),
                                                  grant(local, {}, {"panel_*"}, 3),
                                                  grant(local, {"zenth_*"}, {}, 4)});
  table.allowedCommands.insert("plugin:m|denied", {grant(local, {"main"}, {}, 1)});
  table.deniedCommands.insert("plugin:m|denied", {grant(local, {"main"}, {}, 1)});
  table.globalScopes.insert("fs", ScopeRecord{{Json{{"path", "$HOME/**"}}}, {}});
  table.hasAppManifest = has_app_manifest;
  return AccessAuthority(ManifestMap{}, std::move(table));
}

struct CheckCase {
  const char* command;
  const char* window;
  const char* webview;
  OriginKind origin;
  std::optional<std::vector<std::uint64_t>> admitted;  // markers of the admitted grants, in order
};

TEST(AccessAuthority, ChecksCallsAgainstTheTable) {
  using Markers = std::vector<std::uint64_t>;
  const CheckCase cases[] = {
      {"plugin:m|denied", "main", "main", local, std::nullopt},  // denied wins over its grant
      {"plugin:m|absent", "main", "main", local, std::nullopt},
      {"plugin:m|both", "main", "main", local, Markers{1, 1}},  // equal grants both kept
      {"plugin:m|both", "main", "main", remote("https://ok.example/x"), std::nullopt},
      {"plugin:m|Both", "main", "main", local, std::nullopt},
      {"plugin:m|both ", "main", "main", local, std::nullopt},
      {"plugin:m|mixed", "main", "main", local, Markers{1}},
      {"plugin:m|mixed", "main", "panel_1", local, Markers{1, 3}},
      {"plugin:m|mixed", "zenth_ab", "panel_1", local, Markers{3, 4}},
      {"plugin:m|mixed", "other", "panel_1", local, Markers{3}},  // web view alone suffices
      {"plugin:m|mixed", "other", "other", local, std::nullopt},
      {"plugin:m|mixed", "main", "main", remote("https://ok.example/page"), Markers{2}},
      {"plugin:m|mixed", "main", "main", remote("https://ok.example.evil.com/"), std::nullopt},
      {"plugin:m|mixed", "main", "main", remote("https://evil.example/"), std::nullopt},
      {"plugin:m|mixed", "other", "panel_1", remote("https://ok.example/page"), std::nullopt},
  };
  const auto authority = make_authority();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " window " + c.window + " webview " + c.webview);
    auto result = admitted_grants(authority.check_call_access(c.command, c.window, c.webview, c.origin));
    // A mismatch stops here, before a missing result would be read.
    ASSERT_EQ(result.has_value(), c.admitted.has_value());
    if (!result) continue;
    Markers markers;
    // Every grant in this table carries a marker, so value() always finds one.
    for (const auto& g : *result) markers.push_back(g.scopeId.value());
    EXPECT_EQ(markers, *c.admitted);
  }
}

// Grants 3 and 4 are entries 2 and 3 of the stored "mixed" list. The pointers prove the decision
// refers to those entries and is not a copy.
TEST(AccessAuthority, AdmittedGrantsAreTheStoredOnesNotCopies) {
  const auto authority = make_authority();
  auto decision = authority.check_call_access("plugin:m|mixed", "zenth_ab", "panel_1", local);
  ASSERT_EQ(decision.outcome, AccessDecision::Outcome::Admitted);
  const auto& stored = *authority.grants().allowedCommands.find("plugin:m|mixed");
  std::vector<const CommandGrant*> seen;
  for (const auto& g : decision.grants) seen.push_back(&g);
  EXPECT_EQ(seen, (std::vector<const CommandGrant*>{&stored[2], &stored[3]}));
}

// Without an app manifest, open_window from the local origin needs no grant, but it does from a
// remote page or once the table has an app manifest. The channel fetch command needs none even
// from a remote page with a manifest, while names that differ from it by a character or by case
// do.
TEST(AccessAuthority, DecidesWhichCallsNeedAGrant) {
  struct Case {
    std::string_view command;
    OriginKind origin;
    bool has_app_manifest;
    bool needs;
  };
  const Case cases[] = {
      {"open_window", local, false, false},
      {"open_window", remote("https://evil.example/"), false, true},
      {"open_window", local, true, true},
      {"plugin:m|both", local, false, true},
      {channel_fetch_command, local, false, false},
      {channel_fetch_command, remote("https://evil.example/"), true, false},
      {"plugin:__channel__|fetch2", local, false, true},
      {"plugin:__Channel__|fetch", local, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command));
    EXPECT_EQ(needs_grant(make_authority(c.has_app_manifest), c.command, c.origin), c.needs);
  }
}

// The lookup is by exact module name: "FS" finds nothing, and a module without a scope gives an
// empty result.
TEST(AccessAuthority, HandsOutTheGlobalScopeOfAModule) {
  const auto authority = make_authority();
  auto fs = authority.global_scope("fs");
  ASSERT_TRUE(fs);
  EXPECT_EQ(fs->allow, (std::vector<ScopeEntry>{Json{{"path", "$HOME/**"}}}));
  EXPECT_TRUE(fs->deny.empty());
  EXPECT_FALSE(authority.global_scope("dialog"));
  EXPECT_FALSE(authority.global_scope("FS"));
}

}  // namespace
}  // namespace fw
