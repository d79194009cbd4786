#pragma once
// A scratch folder for a test, removed afterwards.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "citybus-test-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string path() const { return dir_.string(); }
  std::string path(const std::string& relative) const { return (dir_ / relative).string(); }

  // Writes a file below the folder, making the folders it needs.
  void write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << text;
  }
  // Copies everything in `folder` into this one.
  void copyFrom(const std::string& folder) const {
    std::filesystem::copy(folder, dir_, std::filesystem::copy_options::recursive);
  }

 private:
  std::filesystem::path dir_;
};
