#include "fw/plugins/fs.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "plugin_harness.hpp"
#include "temp_home.hpp"

namespace {

using fw::Json;

class FsFixture : public ::testing::Test {
 protected:
  FsFixture() {
    t.write("home/ann/a.txt", "alpha");
    t.write("home/ann/sub/b.txt", "beta");
    t.write("home/ann/Downloads/d.txt", "download");
    t.write("home/ann/.ssh/id_rsa", "key");
    t.write("home/ann/.bashrc", "rc");
    t.write("home/ann/.config/autostart/x.desktop", "auto");
    t.write("home/ann-evil/x", "evil");
    t.write("outside/secret.txt", "secret");
    t.mkdir("home/ann/Documents");
    t.mkdir("home/ann/Desktop");
    t.symlink(t.path("outside/secret.txt"), "home/ann/link.txt");
    t.symlink(t.path("outside"), "home/ann/out");
    t.symlink(t.path("home/ann/a.txt"), "home/ann/inner-link.txt");

    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(fw::plugins::fs::init(fw::PathResolver({{"HOME", home()},
                                                              {"DOWNLOAD", home() + "/Downloads"},
                                                              {"DOCUMENT", home() + "/Documents"},
                                                              {"DESKTOP", home() + "/Desktop"}})));
    plugintest::HarnessOptions options;
    options.fs_allow = {"$HOME/**", "$DOWNLOAD/**", "$DOCUMENT/**", "$DESKTOP/**"};
    app = std::make_unique<plugintest::Harness>(std::move(plugins), options);
  }

  [[nodiscard]] std::string home() const { return t.path("home/ann"); }

  plugintest::Answer call(const std::string& command, Json args) {
    auto answer = app->call("plugin:fs|" + command, args);
    EXPECT_TRUE(answer) << command;
    return answer.value_or(plugintest::Answer{});
  }

  plugintest::TempDir t;
  std::unique_ptr<plugintest::Harness> app;
};

TEST_F(FsFixture, ScopeTable) {
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {home(), true},
      {home() + "/a.txt", true},
      {home() + "/sub/b.txt", true},
      {home() + "/Downloads/d.txt", true},
      {home() + "/new-folder/new.txt", true},
      {home() + "/inner-link.txt", true},  // a symlink that stays inside
      {home() + "/../ann-evil/x", false},
      {t.path("home/ann-evil/x"), false},
      {home() + "/../../outside/secret.txt", false},
      {home() + "/link.txt", false},     // symlink escape, existing file
      {home() + "/out/new.txt", false},  // symlink escape, new file under a symlinked folder
      {"home/ann/a.txt", false},
      {"./a.txt", false},
      {home() + "/.ssh/id_rsa", false},
      {home() + "/.bashrc", false},
      {home() + "/.config/autostart/x.desktop", false},
      {home() + "/.config/autostart/new.desktop", false},
      {"/etc/passwd", false},
      {t.path("home"), false},
  };
  for (const auto& c : cases) {
    auto answer = call("exists", Json{{"path", c.path}});
    EXPECT_EQ(answer.ok, c.inside) << c.path << ": " << answer.value.dump();
    if (!c.inside) {
      EXPECT_NE(answer.error().find("path not allowed"), std::string::npos) << answer.error();
      EXPECT_NE(answer.error().find(c.path), std::string::npos) << answer.error();
    }
  }
}

TEST_F(FsFixture, EveryCommandRefusesAPathOutsideAndTouchesNothing) {
  const std::string outside[] = {home() + "/link.txt", home() + "/out/new.txt", home() + "/.bashrc",
                                 home() + "/.config/autostart/new.desktop", t.path("home/ann-evil/x"),
                                 home() + "/../../outside/secret.txt"};
  for (const auto& path : outside) {
    for (const char* command : {"exists", "mkdir", "read_file", "read_text_file", "write_text_file"}) {
      Json args{{"path", path}, {"contents", "overwritten"}, {"options", {{"recursive", true}}}};
      auto answer = call(command, args);
      EXPECT_FALSE(answer.ok) << command << " " << path;
      EXPECT_NE(answer.error().find("path not allowed"), std::string::npos) << answer.error();
    }
  }
  EXPECT_EQ(t.read("outside/secret.txt"), "secret");
  EXPECT_EQ(t.read("home/ann/.bashrc"), "rc");
  EXPECT_EQ(t.read("home/ann-evil/x"), "evil");
  EXPECT_FALSE(std::filesystem::exists(t.path("outside/new.txt")));
  EXPECT_FALSE(std::filesystem::exists(t.path("home/ann/.config/autostart/new.desktop")));
}

TEST_F(FsFixture, EachCommandInsideTheScope) {
  EXPECT_EQ(call("exists", Json{{"path", home() + "/a.txt"}}).value, Json(true));
  EXPECT_EQ(call("exists", Json{{"path", home() + "/nothing.txt"}}).value, Json(false));

  EXPECT_TRUE(call("mkdir", Json{{"path", home() + "/made"}}).ok);
  EXPECT_TRUE(std::filesystem::is_directory(home() + "/made"));
  EXPECT_FALSE(call("mkdir", Json{{"path", home() + "/x/y/z"}}).ok);  // no parents without recursive
  EXPECT_TRUE(call("mkdir", Json{{"path", home() + "/x/y/z"}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_TRUE(std::filesystem::is_directory(home() + "/x/y/z"));

  EXPECT_EQ(call("read_file", Json{{"path", home() + "/a.txt"}}).value, Json::parse("[97,108,112,104,97]"));
  EXPECT_EQ(call("read_text_file", Json{{"path", home() + "/sub/b.txt"}}).value, Json("beta"));

  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "h\xc3\xa9"}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "h\xc3\xa9");
  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "!"}, {"options", {{"append", true}}}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "h\xc3\xa9!");
  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "new"}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "new");
}

TEST_F(FsFixture, ReadErrorsAreClear) {
  t.write("home/ann/bin.dat", std::string("\xff\xfe\x00", 3));
  auto text = call("read_text_file", Json{{"path", home() + "/bin.dat"}});
  EXPECT_FALSE(text.ok);
  EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();
  EXPECT_EQ(call("read_file", Json{{"path", home() + "/bin.dat"}}).value, Json::parse("[255,254,0]"));

  auto folder = call("read_file", Json{{"path", home() + "/sub"}});
  EXPECT_FALSE(folder.ok);
  EXPECT_NE(folder.error().find("folder"), std::string::npos) << folder.error();

  auto missing = call("read_text_file", Json{{"path", home() + "/none.txt"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error().find("none.txt"), std::string::npos) << missing.error();

  auto no_path = call("exists", Json{{"path", 3}});
  EXPECT_FALSE(no_path.ok);
  EXPECT_NE(no_path.error().find("`path`"), std::string::npos) << no_path.error();
}

TEST_F(FsFixture, AFailedWriteLeavesTheOldFileWhole) {
  // Works for root too, unlike a read-only folder: the file-size limit makes write(2) fail.
  const std::string big(64 * 1024, 'x');
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  auto answer = call("write_text_file", Json{{"path", home() + "/a.txt"}, {"contents", big}});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(t.read("home/ann/a.txt"), "alpha");
  for (const auto& entry : std::filesystem::directory_iterator(home())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

TEST_F(FsFixture, OtherFileCommandsAreNotServed) {
  auto answer = call("remove", Json{{"path", home() + "/a.txt"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "Command plugin:fs|remove not found");
  EXPECT_EQ(t.read("home/ann/a.txt"), "alpha");
}

TEST(FsNoScope, WithoutAGlobalScopeEveryPathIsRefused) {
  plugintest::TempDir t;
  t.write("a.txt", "a");
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(fw::plugins::fs::init(fw::PathResolver({{"HOME", t.path()}})));
  plugintest::HarnessOptions options;
  options.fs_allow = {"$DESKTOP/**"};  // names no folder here: admits nothing
  plugintest::Harness app(std::move(plugins), options);
  auto answer = app.call("plugin:fs|exists", Json{{"path", t.path("a.txt")}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
}

}  // namespace
