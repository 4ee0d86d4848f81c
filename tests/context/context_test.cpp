// The built application context against the tables it must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "brenvo/context.hpp"
#include "context_json.hpp"

namespace {

// Builds one context for the whole suite in SetUpTestSuite and drops it in TearDownTestSuite. The
// helpers look up manifests and permission entries by key and throw runtime_error when one is
// missing, which gtest reports as a failure of that test.
class Context : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    context_ = std::make_unique<fw::AppContext>(brenvo::build_app_context(fw::AssetTable::empty()));
  }
  static void TearDownTestSuite() { context_.reset(); }

  static const fw::AppContext& ctx() { return *context_; }
  static const fw::PermissionManifest& manifest(std::string_view key) {
    const auto* m = ctx().authority.manifests().find(key);
    if (!m) throw std::runtime_error("no manifest " + std::string(key));
    return *m;
  }
  static const fw::PermissionEntry& entry(std::string_view module, std::string_view id) {
    const auto* e = manifest(module).permissions.find(id);
    if (!e) throw std::runtime_error("no entry " + std::string(id));
    return *e;
  }
  // allowedCommands maps each command key to its list of grants; the tests below count keys, lists
  // and list lengths.
  static const auto& allowed() { return ctx().authority.grants().allowedCommands; }

  static std::unique_ptr<fw::AppContext> context_;
};
std::unique_ptr<fw::AppContext> Context::context_;

// Runs a shell command through popen and returns its whole standard output. A failed popen yields
// an empty string; otherwise each fgets chunk, up to a line or the buffer size, is appended.
std::string run_and_capture(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 65536> buf{};
  while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

using Texts = std::vector<std::string>;

// The whole catalogue and grant data, as context-dump prints it, against the file written from
// the tables by hand.
TEST_F(Context, CatalogueAndGrantsEqualTheGoldenFile) {
  // BRENVO_CONTEXT_GOLDEN and BRENVO_CONTEXT_DUMP come from the build: a path to the golden JSON
  // file and a command line whose output is parsed.
  std::ifstream golden_file(BRENVO_CONTEXT_GOLDEN);
  ASSERT_TRUE(golden_file) << BRENVO_CONTEXT_GOLDEN;
  const fw::Json golden = fw::Json::parse(golden_file);
  const fw::Json dumped = fw::Json::parse(run_and_capture(BRENVO_CONTEXT_DUMP));
  // The count is asserted first so indexing dumped stays in range. Manifests are then compared one
  // by one, so a failure names the manifest key instead of printing both whole arrays.
  ASSERT_EQ(dumped["manifests"].size(), golden["manifests"].size());
  for (std::size_t i = 0; i < golden["manifests"].size(); ++i)
    EXPECT_EQ(dumped["manifests"][i], golden["manifests"][i]) << "manifest " << golden["manifests"][i]["key"];
  EXPECT_EQ(dumped["grants"], golden["grants"]);
}

TEST_F(Context, HoldsTheCountedTables) {
  const auto& manifests = ctx().authority.manifests();
  EXPECT_EQ(manifests.size(), 14u);
  EXPECT_EQ(manifests.begin()->first, "core");
  EXPECT_EQ(std::prev(manifests.end())->first, "window-state");
  EXPECT_EQ(manifest("fs").permissions.size(), 136u);
  EXPECT_EQ(manifest("fs").groups.size(), 151u);
  EXPECT_FALSE(manifest("fs").groups.contains("default"));

  // grants sums every list's length, and doubled counts lists of exactly two. With 116 keys and 32
  // doubled, 84 single lists plus 32 pairs give 148.
  std::size_t grants = 0, doubled = 0;
  for (const auto& [key, list] : allowed()) {
    grants += list.size();
    doubled += list.size() == 2;
  }
  EXPECT_EQ(allowed().size(), 116u);
  EXPECT_EQ(grants, 148u);
  EXPECT_EQ(doubled, 32u);
  EXPECT_TRUE(ctx().authority.grants().deniedCommands.empty());
  EXPECT_TRUE(ctx().authority.grants().commandScopes.empty());
  EXPECT_FALSE(ctx().authority.grants().hasAppManifest);
}

// Most entries map allow-x to command x and deny-x to x; these are the ones that do not, such as
// allow-write-file also granting open and write.
TEST_F(Context, EntriesThatDepartFromThePairRule) {
  EXPECT_EQ(entry("fs", "allow-read-text-file-lines").commandsAllow,
            (Texts{"read_text_file_lines", "read_text_file_lines_next"}));
  EXPECT_EQ(entry("fs", "deny-read-text-file-lines").commandsDeny, Texts{"read_text_file_lines"});
  EXPECT_EQ(entry("fs", "allow-write-file").commandsAllow, (Texts{"write_file", "open", "write"}));
  EXPECT_EQ(entry("fs", "deny-write-file").commandsDeny, Texts{"write_file"});
  const auto& create = entry("fs", "create-app-specific-dirs");
  EXPECT_EQ(create.commandsAllow, (Texts{"mkdir", "scope-app-index"}));
  // create-app-specific-dirs carries no scope itself but names scope-app-index, whose scope holds
  // five entries.
  EXPECT_FALSE(create.scopeAllow);
  ASSERT_TRUE(entry("fs", "scope-app-index").scopeAllow);
  EXPECT_EQ(entry("fs", "scope-app-index").scopeAllow->size(), 5u);
  EXPECT_EQ(entry("shell", "deny-stdin-write").commandsDeny, Texts{"stdin_write"});
}

// core has no permissions or groups of its own, only a default group naming nine module defaults
// in this order.
TEST_F(Context, CoreDefaultGroupNamesTheNineModules) {
  const auto& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.groups.empty());
  ASSERT_TRUE(core.defaultGroup);
  EXPECT_EQ(core.defaultGroup->members,
            (Texts{"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
                   "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
                   "core:tray:default"}));
}

// Builds the expected set from the members of both default groups. It strips allow-, turns dashes
// into underscores and drops the "core:" prefix, so allow-set-size in core:webview would become
// plugin:webview|set_size.
TEST_F(Context, DoubledKeysAreTheWindowAndWebviewDefaultGroups) {
  // "allow-is-visible" of core:window stands for the key "plugin:window|is_visible".
  std::set<std::string> expected;
  for (const char* module : {"core:window", "core:webview"})
    for (std::string command : manifest(module).defaultGroup->members) {
      command.erase(0, std::string_view("allow-").size());
      std::replace(command.begin(), command.end(), '-', '_');
      expected.insert("plugin:" + std::string(module).substr(5) + "|" + command);
    }
  std::set<std::string> doubled;
  for (const auto& [key, list] : allowed())
    if (list.size() == 2) {
      doubled.insert(key);
      // The two grants of a doubled key must be identical, not two different grants.
      EXPECT_EQ(list[0], list[1]) << key;
    }
  EXPECT_EQ(doubled.size(), 32u);
  EXPECT_EQ(doubled, expected);
}

// Every grant is for the local origin and the same five window-label patterns in sorted order,
// with no webview patterns and no scope.
TEST_F(Context, EveryGrantIsTheShellWindowGrant) {
  for (const auto& [key, list] : allowed())
    for (const auto& grant : list) {
      EXPECT_TRUE(std::holds_alternative<fw::LocalOrigin>(grant.origin)) << key;
      ASSERT_EQ(grant.windowPatterns.size(), 5u);
      Texts texts;
      for (const auto& p : grant.windowPatterns) texts.push_back(p.text());
      EXPECT_EQ(texts, (Texts{"charts_*", "laps_*", "main", "map_*", "zenth_*"})) << key;
      EXPECT_TRUE(grant.webviewPatterns.empty());
      EXPECT_FALSE(grant.scopeId);
    }
}

// Spot checks on both sides of the grant list. hide, read_dir and the app's own open_window must
// be absent; commands such as framework_version and shell open must be present.
TEST_F(Context, KeysThatMustBeAbsent) {
  for (const char* key : {"plugin:fs|read_dir", "plugin:shell|execute", "plugin:window|hide", "plugin:window|show",
                          "plugin:window|destroy", "plugin:window|toggle_maximize", "plugin:webview|create_webview",
                          "plugin:window-state|save_window_state", "plugin:app|app_hide", "open_window"})
    EXPECT_FALSE(allowed().contains(key)) << key;
  for (const char* key : {"plugin:app|framework_version", "plugin:webview|create_webview_window",
                          "plugin:window|internal_toggle_maximize", "plugin:tray|new", "plugin:shell|open"})
    EXPECT_TRUE(allowed().contains(key)) << key;
}

TEST_F(Context, GlobalFileScope) {
  // Only fs has a global scope: four folders allowed recursively and nothing denied.
  const auto scope = ctx().authority.global_scope("fs");
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->allow, (std::vector<fw::Json>{{{"path", "$HOME/**"}}, {{"path", "$DOWNLOAD/**"}},
                                                 {{"path", "$DOCUMENT/**"}}, {{"path", "$DESKTOP/**"}}}));
  EXPECT_TRUE(scope->deny.empty());
  EXPECT_FALSE(ctx().authority.global_scope("shell"));
}

TEST_F(Context, SettingsHoldTheConfiguredValues) {
  const auto& s = ctx().settings;
  EXPECT_EQ(s.appName, "Brenvo Racing Analytics");
  EXPECT_EQ(s.appVersion, "1.0.3");
  EXPECT_EQ(s.appIdentifier, "app.quillmark.desktop");

  // The main window differs from the framework's defaults in exactly these keys.
  fw::WindowDescriptor main;
  main.label = "main";
  main.url = fw::WebviewUrl{fw::WebviewUrl::Kind::External, "index.html", *fw::Url::parse(BRENVO_BASE_URL "/app")};
  main.title = "Brenvo \u2014 Tessaline";
  main.width = 1280;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 600;
  main.center = true;
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0], main);

  // The policy is compared as one string, with BRENVO_BASE_URL spliced in by literal
  // concatenation, so a change to any directive or its order fails.
  EXPECT_EQ(s.security.contentSecurityPolicy,
            "default-src 'self' " BRENVO_BASE_URL
            " https://studio.brenvo.example https://*.brenvo-cloud.example https://*.typeface-api.example"
            " https://*.typeface-static.example https://api.tilemaps.example; "
            "script-src 'self' 'unsafe-inline' 'unsafe-eval' " BRENVO_BASE_URL " https://*.brenvo-cloud.example; "
            "style-src 'self' 'unsafe-inline' " BRENVO_BASE_URL " https://fonts.typeface-api.example; "
            "img-src 'self' data: blob: https:; "
            "font-src 'self' https://fonts.typeface-static.example; "
            "connect-src 'self' " BRENVO_BASE_URL " https://studio.brenvo.example https://*.brenvo-cloud.example"
            " https://api.tilemaps.example wss://*.brenvo-cloud.example");
  ASSERT_EQ(s.security.appOrigins.size(), 1u);
  EXPECT_EQ(s.security.appOrigins[0], *fw::Url::parse(BRENVO_BASE_URL));

  ASSERT_TRUE(s.tray);
  EXPECT_EQ(*s.tray, (fw::TrayDescriptor{std::nullopt, "icons/icon.png", true, true, true, std::nullopt,
                                         "Brenvo Racing Analytics"}));
  EXPECT_TRUE(s.globalApiInjection);
  EXPECT_EQ(s.build, fw::BuildSettings{});
  EXPECT_EQ(s.bundle.bundleIcons, (Texts{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                         "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_FALSE(s.bundle.fixedRuntimePath);
  ASSERT_EQ(s.pluginSettings.size(), 1u);
  EXPECT_EQ(*s.pluginSettings.find("shell"), (fw::Json{{"open", true}}));

  const auto& p = ctx().package;
  EXPECT_EQ(p.name, "Brenvo Racing Analytics");
  EXPECT_EQ(p.version, (fw::SemVer{1, 0, 3, "", ""}));
  // The package version's text must equal the settings' appVersion, so both carry 1.0.3.
  EXPECT_EQ(p.version.str(), s.appVersion);
  EXPECT_EQ(p.description, "Brenvo Racing Analytics \u2014 Desktop");
  EXPECT_EQ(p.packageName, "brenvo-desktop");
  EXPECT_FALSE(p.authors.empty());
}

TEST_F(Context, RecordFieldsAndSizes) {
  EXPECT_FALSE(ctx().appIcon);
  ASSERT_TRUE(ctx().windowIcon && ctx().trayImage);
  // Pixel buffers hold four bytes per pixel: 16 × 16 × 4 = 1024 and 512 × 512 × 4 = 1048576.
  EXPECT_EQ(ctx().windowIcon->width, 16u);
  EXPECT_EQ(ctx().windowIcon->height, 16u);
  EXPECT_EQ(ctx().windowIcon->pixels.size(), 1024u);
  EXPECT_EQ(ctx().trayImage->width, 512u);
  EXPECT_EQ(ctx().trayImage->height, 512u);
  EXPECT_EQ(ctx().trayImage->pixels.size(), 1048576u);
  // The tray picture keeps its file's own bytes, so that no backend has to encode it again.
  std::ifstream png_file(std::string(BRENVO_SOURCE_DIR) + "/icons/icon.png", std::ios::binary);
  // Reads the whole file through istreambuf_iterator; binary mode keeps newline translation from
  // altering the bytes.
  const std::string png((std::istreambuf_iterator<char>(png_file)), {});
  ASSERT_FALSE(png.empty());
  const std::string kept(ctx().trayImage->png.begin(), ctx().trayImage->png.end());
  EXPECT_TRUE(kept == png) << kept.size() << " bytes kept, " << png.size() << " in the file";
  // Unlike the tray image, the window icon keeps no file bytes.
  EXPECT_TRUE(ctx().windowIcon->png.empty());
  ASSERT_TRUE(ctx().assets);

  ASSERT_TRUE(ctx().globalApiScripts);
  const auto& scripts = *ctx().globalApiScripts;
  // Five scripts are checked. The first is checked for its own marker text, and scripts 1 to 4
  // each for one of dialog, fs, shell and windowState in turn.
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_NE(scripts[0].find("__BRENVO__"), std::string_view::npos);
  const char* members[] = {"dialog", "fs", "shell", "windowState"};
  for (std::size_t i = 1; i < 5; ++i) EXPECT_NE(scripts[i].find(members[i - 1]), std::string_view::npos) << i;
}

TEST_F(Context, BuildingTwiceGivesEqualRecordsOverTheSameConstants) {
  const fw::AppContext again = brenvo::build_app_context(fw::AssetTable::empty());
  EXPECT_EQ(again, ctx());
  // Equal records must also give equal JSON text.
  EXPECT_EQ(brenvo::context_to_json(again), brenvo::context_to_json(ctx()));
  // Icons and scripts are used in place, not copied.
  EXPECT_EQ(again.trayImage->pixels.data(), ctx().trayImage->pixels.data());
  EXPECT_EQ(again.trayImage->png.data(), ctx().trayImage->png.data());
  EXPECT_EQ(again.windowIcon->pixels.data(), ctx().windowIcon->pixels.data());
  EXPECT_EQ((*again.globalApiScripts)[0].data(), (*ctx().globalApiScripts)[0].data());
}

struct CheckCase {
  const char* command;
  const char* window;
  const char* page;  // appended to BASE_URL when it begins with "/"
  const char* answer;
};

// Parameterised fixture that reuses the shared context; each CheckCase runs the gate once.
class ContextCheck : public Context, public testing::WithParamInterface<CheckCase> {};

TEST_P(ContextCheck, GateAnswersFromTheCompiledGrants) {
  const auto& c = GetParam();
  // Example: "/zenth" becomes BRENVO_BASE_URL followed by "/zenth", while a full URL is used as
  // written.
  const std::string page = c.page[0] == '/' ? std::string(BRENVO_BASE_URL) + c.page : c.page;
  // The same label goes into both label arguments, and the answer is compared as text.
  EXPECT_EQ(brenvo::check_answer(ctx(), c.command, c.window, c.window, page), c.answer);
}

// Labels match case-sensitively, so Main is refused. map_ matches map_* with an empty rest, while
// xzenth_1 does not match zenth_*. The number after "admitted" follows the grant count, so the
// doubled is_visible gives 2. The app's open_window has no grant and is admitted with 0 only from
// a page on the application's origin.
INSTANTIATE_TEST_SUITE_P(
    Calls, ContextCheck,
    testing::Values(CheckCase{"plugin:dialog|message", "main", "/app", "admitted 1"},
                    CheckCase{"plugin:dialog|message", "Main", "/app", "Command plugin:dialog|message not allowed by ACL"},
                    CheckCase{"plugin:fs|read_file", "map_", "/zenth", "admitted 1"},
                    CheckCase{"plugin:fs|read_file", "laps_abcd1234", "/zenth", "admitted 1"},
                    CheckCase{"plugin:fs|read_file", "xzenth_1", "/zenth", "Command plugin:fs|read_file not allowed by ACL"},
                    CheckCase{"plugin:fs|read_dir", "main", "/app", "Command plugin:fs|read_dir not allowed by ACL"},
                    CheckCase{"plugin:window|is_visible", "main", "/app", "admitted 2"},
                    CheckCase{"plugin:window|set_size", "main", "/app", "admitted 1"},
                    CheckCase{"plugin:window|hide", "main", "/app", "Command plugin:window|hide not allowed by ACL"},
                    CheckCase{"plugin:tray|new", "zenth_studio", "/app", "admitted 1"},
                    CheckCase{"plugin:shell|open", "main", "https://elsewhere.example/",
                              "Command plugin:shell|open not allowed by ACL"},
                    CheckCase{"open_window", "main", "/app", "admitted 0"},
                    CheckCase{"open_window", "main", "https://elsewhere.example/", "Command open_window not allowed by ACL"}));

}  // namespace
