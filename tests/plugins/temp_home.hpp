#pragma once
// A temporary folder tree that stands in for a user's home, removed afterwards.
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace plugintest {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fw-plugins-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    // The scope compares canonical paths; the temporary folder itself may sit behind a symlink.
    root_ = std::filesystem::canonical(root_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] std::string path(const std::string& rel = "") const {
    return rel.empty() ? root_.string() : (root_ / rel).string();
  }
  void mkdir(const std::string& rel) const { std::filesystem::create_directories(root_ / rel); }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  [[nodiscard]] std::string read(const std::string& rel) const {
    std::ifstream in(root_ / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void symlink(const std::string& target, const std::string& rel) const {
    std::filesystem::create_symlink(target, root_ / rel);
  }

 private:
  std::filesystem::path root_;
};

}  // namespace plugintest
