/*
 * Checks that clean_download_name turns suggested names into names safe to save, that it cuts long
 * names at max_download_name_bytes, and that numbered_download_name numbers names already taken.
 */
#include "fw/download_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Separators become "_", leading dots and spaces are dropped, control bytes are removed, a
// trailing dot goes, and an empty result becomes "download". For example, "../../.bashrc" becomes
// ".._.._.bashrc", and dropping the leading ".." gives "_.._.bashrc".
TEST(DownloadName, IsCleanedOfWhatCouldLeadElsewhere) {
  const struct {
    std::string suggested;
    std::string saved;
  } cases[] = {
      {"laps.csv", "laps.csv"},
      {"../../.bashrc", "_.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"..\\windows\\x.txt", "_windows_x.txt"},
      {".hidden", "hidden"},
      {"  . .profile", "profile"},
      {"a\x01""b\x1f""c\x7f"".txt", "abc.txt"},
      {"line\nbreak\r.txt", "linebreak.txt"},
      {"name.", "name"},
      {"..", "download"},
      {"", "download"},
      {"\xff\xfe.txt", "\xef\xbf\xbd\xef\xbf\xbd.txt"},  // invalid UTF-8 is replaced
      {"Runde \xc3\xbc""ber.csv", "Runde \xc3\xbc""ber.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(fw::clean_download_name(c.suggested), c.saved) << c.suggested;
}

TEST(DownloadName, ALongNameIsCutOnACharacterAndKeepsItsExtension) {
  std::string long_name;
  // This makes 150 two-byte characters; with ".csv" the name is 304 bytes.
  for (int i = 0; i < 150; ++i) long_name += "\xc3\xa9";  // 300 bytes
  const std::string saved = fw::clean_download_name(long_name + ".csv");
  EXPECT_LE(saved.size(), fw::max_download_name_bytes);
  // A whole two-byte character before ".csv" shows that the cut fell between characters and not
  // inside one.
  EXPECT_TRUE(saved.ends_with("\xc3\xa9.csv")) << saved;
}

TEST(DownloadName, TakenNamesAreNumberedBeforeTheExtension) {
  EXPECT_EQ(fw::numbered_download_name("laps.csv", 0), "laps.csv");
  EXPECT_EQ(fw::numbered_download_name("laps.csv", 1), "laps (1).csv");
  // Only the last extension is kept after the number.
  EXPECT_EQ(fw::numbered_download_name("laps.tar.gz", 2), "laps.tar (2).gz");
  EXPECT_EQ(fw::numbered_download_name("README", 3), "README (3)");
}

}  // namespace
