// The picture files written for the desktop to read: whole, by a rename, and only into a folder of
// the user's own.
#include "fw/icon_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fw {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary directory, removed afterwards. folder is only a path under it,
// and writing creates the folder.
class IconFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "icon-file-XXXXXX").string();
    // mkdtemp fills in the Xs of the buffer in place, which is why the string's own data is
    // passed.
    root = ::mkdtemp(pattern.data());
    folder = root + "/icons";
  }
  void TearDown() override { fs::remove_all(root); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Sorted, so comparisons do not depend on the order in which the directory lists its entries.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The text's bytes are passed as they are, viewed as unsigned bytes.
  Result<void> write(const std::string& name, std::string_view text) {
    return write_icon_file(folder, name,
                           std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::string root;
  std::string folder;
};

TEST_F(IconFile, MakesTheFolderPrivateAndReplacesItsOwnFileWhole) {
  ASSERT_TRUE(write("a.png", "first"));
  // The folder is made with exactly owner_all permissions, and the file with exactly owner read
  // and write.
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder + "/a.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write("a.png", "second"));
  EXPECT_EQ(read(folder + "/a.png"), "second");
  EXPECT_EQ(entries(), std::vector<std::string>{"a.png"}) << "no file of the writing is left";
  remove_icon_file(folder, "a.png");
  EXPECT_TRUE(entries().empty());
}

TEST_F(IconFile, RefusesWhatIsNotTheUsersOwn) {
  ASSERT_TRUE(write("a.png", "x"));
  // A link in the folder is never followed or replaced, nor is a file of another user.
  fs::create_symlink(root + "/elsewhere", folder + "/link.png");
  // The link points to a path that does not exist, and the check below shows that writing did not
  // create it.
  EXPECT_EQ(write("link.png", "x").error().message,
            "cannot write `" + folder + "/link.png`: it is not a file of this user's");
  EXPECT_FALSE(fs::exists(root + "/elsewhere"));
  // Only root can give a file to another user, so this part runs only then.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder + "/a.png").c_str(), 4242, 4242), 0);
    EXPECT_FALSE(write("a.png", "y"));
    EXPECT_EQ(read(folder + "/a.png"), "x");
    remove_icon_file(folder, "a.png");
    EXPECT_TRUE(fs::exists(folder + "/a.png")) << "another user's file stays";
  }
  // A name containing a separator is refused before any path is built.
  EXPECT_EQ(write("../b.png", "x").error().message, "`../b.png` is not a file name");

  // From here on the folder can be written by others, and writing into it is refused.
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_write, fs::perm_options::replace);
  EXPECT_EQ(write("c.png", "x").error().message, "the folder `" + folder + "` may be written by other users");
  const std::string link = root + "/link";
  fs::create_directory_symlink(folder, link);
  // Writing through a link to the folder is refused, and nothing appears in the folder itself.
  EXPECT_FALSE(write_icon_file(link, "c.png", {}));
  EXPECT_FALSE(fs::exists(folder + "/c.png"));
}

}  // namespace
}  // namespace fw
