#include "fw/plugins/fs.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <csignal>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "plugin_harness.hpp"
#include "temp_home.hpp"

namespace {

using fw::Json;

class FsFixture : public ::testing::Test {
 protected:
  // "ann-evil" shares the "/home/ann" prefix, so a string-prefix check would wrongly admit it.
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
    // Unlike link.txt and out, inner-link.txt resolves to a file inside the home, so it stays in
    // scope.
    t.symlink(t.path("home/ann/a.txt"), "home/ann/inner-link.txt");

    std::vector<std::unique_ptr<fw::Plugin>> plugins;
    plugins.push_back(fw::plugins::fs::init());
    plugintest::HarnessOptions options;
    // DOWNLOAD, DOCUMENT and DESKTOP all lie inside HOME, so their allow entries add no new
    // ground; they only need to resolve.
    options.paths = fw::PathResolver({{"HOME", home()},
                                      {"DOWNLOAD", home() + "/Downloads"},
                                      {"DOCUMENT", home() + "/Documents"},
                                      {"DESKTOP", home() + "/Desktop"}});
    options.fs_allow = {"$HOME/**", "$DOWNLOAD/**", "$DOCUMENT/**", "$DESKTOP/**"};
    app = std::make_unique<plugintest::Harness>(std::move(plugins), options);
  }

  [[nodiscard]] std::string home() const { return t.path("home/ann"); }

  // A call that never answers fails the test here and returns a default Answer whose ok is false,
  // so callers can read it without checking.
  plugintest::Answer call(const std::string& command, Json args) {
    auto answer = app->call("plugin:fs|" + command, args);
    EXPECT_TRUE(answer) << command;
    return answer.value_or(plugintest::Answer{});
  }

  plugintest::TempDir t;
  std::unique_ptr<plugintest::Harness> app;
};

// "exists" is used as the probe because it needs no other argument. Each refusal must say "path
// not allowed" and quote the path as the page sent it, not the resolved one. For example,
// "/../ann-evil/x" must show up unresolved in the message.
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

// The paths cover a symlinked file, a new file under a symlinked folder, dotfiles (existing and
// new), the prefix-sharing sibling, and a ".." escape.
TEST_F(FsFixture, EveryCommandRefusesAPathOutsideAndTouchesNothing) {
  const std::string outside[] = {home() + "/link.txt", home() + "/out/new.txt", home() + "/.bashrc",
                                 home() + "/.config/autostart/new.desktop", t.path("home/ann-evil/x"),
                                 home() + "/../../outside/secret.txt"};
  for (const auto& path : outside) {
    for (const char* command : {"exists", "mkdir", "read_file", "read_text_file", "write_text_file"}) {
      // One argument object fits every command (contents for writes, recursive for mkdir), so a
      // refusal cannot come from a missing argument instead of the scope check.
      Json args{{"path", path}, {"contents", "overwritten"}, {"options", {{"recursive", true}}}};
      auto answer = call(command, args);
      EXPECT_FALSE(answer.ok) << command << " " << path;
      EXPECT_NE(answer.error().find("path not allowed"), std::string::npos) << answer.error();
    }
  }
  // The disk is checked afterwards: refusal alone would not show that nothing was written or
  // created first.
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
  // Without recursive, mkdir fails when the parents are missing; with it, the whole chain is
  // created.
  EXPECT_FALSE(call("mkdir", Json{{"path", home() + "/x/y/z"}}).ok);  // no parents without recursive
  EXPECT_TRUE(call("mkdir", Json{{"path", home() + "/x/y/z"}, {"options", {{"recursive", true}}}}).ok);
  EXPECT_TRUE(std::filesystem::is_directory(home() + "/x/y/z"));

  EXPECT_EQ(call("read_file", Json{{"path", home() + "/a.txt"}}).value, Json("YWxwaGE="));  // base64 of "alpha"
  EXPECT_EQ(call("read_text_file", Json{{"path", home() + "/sub/b.txt"}}).value, Json("beta"));

  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "h\xc3\xa9"}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "h\xc3\xa9");
  // With append the contents go after the old bytes. Without options the next write replaces the
  // file whole.
  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "!"}, {"options", {{"append", true}}}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "h\xc3\xa9!");
  EXPECT_TRUE(call("write_text_file", Json{{"path", home() + "/made/n.txt"}, {"contents", "new"}}).ok);
  EXPECT_EQ(t.read("home/ann/made/n.txt"), "new");
}

TEST_F(FsFixture, ReadErrorsAreClear) {
  // The three bytes are not valid UTF-8, and the string is built with an explicit length so the
  // zero byte is kept.
  t.write("home/ann/bin.dat", std::string("\xff\xfe\x00", 3));
  auto text = call("read_text_file", Json{{"path", home() + "/bin.dat"}});
  EXPECT_FALSE(text.ok);
  EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();
  // The same bytes come back from read_file, base64-encoded, so only the text reader cares about
  // the encoding.
  EXPECT_EQ(call("read_file", Json{{"path", home() + "/bin.dat"}}).value, Json("//4A"));

  // A FIFO with no writer would block an open for reading, so the plugin must refuse it by type.
  ASSERT_EQ(::mkfifo((home() + "/pipe").c_str(), 0600), 0);
  auto pipe = call("read_file", Json{{"path", home() + "/pipe"}});  // answers at once: no writer needed
  EXPECT_FALSE(pipe.ok);
  EXPECT_NE(pipe.error().find("not a regular file"), std::string::npos) << pipe.error();

  auto folder = call("read_file", Json{{"path", home() + "/sub"}});
  EXPECT_FALSE(folder.ok);
  EXPECT_NE(folder.error().find("folder"), std::string::npos) << folder.error();

  auto missing = call("read_text_file", Json{{"path", home() + "/none.txt"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error().find("none.txt"), std::string::npos) << missing.error();

  // Appending "/x" until the path passes 5000 bytes gives a path the plugin refuses as too long
  // before it touches the disk.
  std::string deep = home();
  while (deep.size() < 5000) deep += "/x";
  auto too_long = call("exists", Json{{"path", deep}});
  EXPECT_FALSE(too_long.ok);
  EXPECT_NE(too_long.error().find("too long"), std::string::npos) << too_long.error();

  // A number in place of the path string must give an argument error that names the `path` field.
  auto no_path = call("exists", Json{{"path", 3}});
  EXPECT_FALSE(no_path.ok);
  EXPECT_NE(no_path.error().find("`path`"), std::string::npos) << no_path.error();
}

TEST_F(FsFixture, AFailedWriteLeavesTheOldFileWhole) {
  // Works for root too, unlike a read-only folder: the file-size limit makes write(2) fail.
  const std::string big(64 * 1024, 'x');
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which would kill the test process. Ignoring it makes
  // write(2) fail with an error instead.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  // The limit is 1024 bytes against 64 KiB of contents, so the write must fail partway.
  tight.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  auto answer = call("write_text_file", Json{{"path", home() + "/a.txt"}, {"contents", big}});
  // The limit and the signal are restored before any assertion can return early, so later tests
  // run with the usual settings.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(t.read("home/ann/a.txt"), "alpha");
  // A failed write must also leave no file whose name contains ".tmp-" in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(home())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// g_base64_decode allocates its result, and the unique_ptr frees it with g_free. The length comes
// from the out-parameter, so zero bytes in the data survive.
std::string from_base64(const Json& text) {
  gsize length = 0;
  std::unique_ptr<guchar, decltype(&g_free)> decoded(g_base64_decode(text.get<std::string>().c_str(), &length), &g_free);
  return {reinterpret_cast<const char*>(decoded.get()), length};
}

// i*7 modulo 256 runs through all 256 values in each block of 256 because 7 is odd. Adding i/256
// shifts each block, so a part placed at the wrong multiple of 256 would not compare equal. For
// example, i=1 gives 7 and i=256 gives 1793 & 0xff = 1.
std::string every_byte_value(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xff);
  return bytes;
}

TEST_F(FsFixture, ReadFileCarriesEveryByteValue) {
  // 196,610 bytes leaves a remainder of 2 when divided by 3, so the encoded text ends in padding.
  // A file of this size still comes back as one plain string.
  const std::string bytes = every_byte_value(3 * 65536 + 2);
  t.write("home/ann/all.bin", bytes);
  auto answer = call("read_file", Json{{"path", home() + "/all.bin"}});
  ASSERT_TRUE(answer.ok) << answer.error();
  ASSERT_TRUE(answer.value.is_string());
  EXPECT_EQ(from_base64(answer.value), bytes);
}

// A large file comes in parts of one file state, asked for by offset, as the page script does.
TEST_F(FsFixture, ALargeFileComesInPartsOfOneState) {
  // 2,621,440 bytes is large enough that the first answer is an object with size, offset, version
  // and data rather than a plain string.
  const std::string bytes = every_byte_value((5u << 20) / 2);
  t.write("home/ann/big.bin", bytes);
  const std::string path = home() + "/big.bin";
  auto first = call("read_file", Json{{"path", path}});
  ASSERT_TRUE(first.ok) << first.error();
  ASSERT_TRUE(first.value.is_object()) << first.value.dump().substr(0, 80);
  EXPECT_EQ(first.value["size"], Json(bytes.size()));
  EXPECT_EQ(first.value["offset"], Json(0));
  const Json version = first.value["version"];
  std::string got = from_base64(first.value["data"]);
  int parts = 1;
  while (got.size() < bytes.size()) {
    // Each later part is asked for at the number of bytes received so far, passing the version
    // from the first answer. The reply must echo that offset and carry at least one byte, or the
    // loop would never end.
    auto part = call("read_file", Json{{"path", path}, {"offset", got.size()}, {"version", version}});
    ASSERT_TRUE(part.ok) << part.error();
    ASSERT_EQ(part.value["offset"], Json(got.size()));
    const std::string data = from_base64(part.value["data"]);
    ASSERT_FALSE(data.empty());
    got += data;
    ++parts;
  }
  EXPECT_EQ(got, bytes);
  // The file is expected to come back in exactly three parts.
  EXPECT_EQ(parts, 3);

  // Rewriting the file with one more byte changes its state, so a later part asked for with the
  // old version must be refused.
  t.write("home/ann/big.bin", bytes + "!");
  auto changed = call("read_file", Json{{"path", path}, {"offset", 1u << 20}, {"version", version}});
  EXPECT_FALSE(changed.ok);
  EXPECT_NE(changed.error().find("changed while it was read"), std::string::npos) << changed.error();
  // A negative offset is rejected as an invalid argument.
  auto bad = call("read_file", Json{{"path", path}, {"offset", -1}, {"version", version}});
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error().find("invalid args `offset`"), std::string::npos) << bad.error();
}

// A file the user could not write is not written, whoever runs the program.
TEST_F(FsFixture, AReadOnlyFileIsNotReplaced) {
  const std::string path = home() + "/a.txt";
  // Every write bit is cleared, leaving read permission for owner, group and others.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // Both replacing and appending must be refused, and each error must say "read-only" and name the
  // path.
  for (bool append : {false, true}) {
    auto answer = call("write_text_file", Json{{"path", path}, {"contents", "new"}, {"options", {{"append", append}}}});
    EXPECT_FALSE(answer.ok) << append;
    EXPECT_NE(answer.error().find("read-only"), std::string::npos) << answer.error();
    EXPECT_NE(answer.error().find(path), std::string::npos) << answer.error();
  }
  EXPECT_EQ(t.read("home/ann/a.txt"), "alpha");
  // The mode bits are checked after the attempts, showing the plugin did not loosen the
  // permissions to write.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

// Another process swaps a folder inside the scope for a symlink to one outside it, and back, as
// fast as it can, while the page writes into that folder. Every write lands inside the scope or
// fails, and no temporary file is left anywhere.
TEST_F(FsFixture, AFolderSwappedForASymlinkNeverRedirectsAWrite) {
  t.mkdir("home/ann/work");
  const std::string work = home() + "/work";
  const std::string away = home() + "/work.away";
  std::atomic<bool> stop = false;
  // Each turn moves work aside, puts a symlink to outside in its place, removes it, and moves the
  // folder back. When the first rename fails, the loop simply tries again.
  std::thread swapper([&] {
    while (!stop) {
      if (::rename(work.c_str(), away.c_str()) != 0) continue;
      ::symlink(t.path("outside").c_str(), work.c_str());
      ::unlink(work.c_str());
      ::rename(away.c_str(), work.c_str());
    }
  });
  int written = 0;
  for (int i = 0; i < 3000; ++i) {
    const auto answer = call("write_text_file", Json{{"path", work + "/n.txt"}, {"contents", std::to_string(i)}});
    // A write may fail while the folder is away; only a success is counted.
    written += answer.ok;
  }
  // The swapper is stopped and joined before the folders are listed, so the listing sees a settled
  // tree.
  stop = true;
  swapper.join();

  EXPECT_GT(written, 0);
  std::vector<std::string> outside;
  for (const auto& entry : std::filesystem::directory_iterator(t.path("outside"))) {
    outside.push_back(entry.path().filename().string());
  }
  // Nothing may be added under outside, and work must hold only n.txt, so no write went through
  // the symlink and no temporary file stayed behind.
  EXPECT_EQ(outside, std::vector<std::string>{"secret.txt"});
  std::vector<std::string> inside;
  for (const auto& entry : std::filesystem::directory_iterator(work)) inside.push_back(entry.path().filename().string());
  EXPECT_EQ(inside, std::vector<std::string>{"n.txt"});
}

TEST_F(FsFixture, OtherFileCommandsAreNotServed) {
  // "remove" is granted in the harness, so "not found" shows the plugin does not offer the
  // command, not that the gate refused it.
  auto answer = call("remove", Json{{"path", home() + "/a.txt"}});
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.error(), "Command plugin:fs|remove not found");
  EXPECT_EQ(t.read("home/ann/a.txt"), "alpha");
}

TEST(FsNoScope, WithoutAGlobalScopeEveryPathIsRefused) {
  plugintest::TempDir t;
  t.write("a.txt", "a");
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(fw::plugins::fs::init());
  plugintest::HarnessOptions options;
  options.paths = fw::PathResolver({{"HOME", t.path()}});
  options.fs_allow = {"$DESKTOP/**"};  // names no folder here: admits nothing
  plugintest::Harness app(std::move(plugins), options);
  auto answer = app.call("plugin:fs|exists", Json{{"path", t.path("a.txt")}});
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
}

}  // namespace
