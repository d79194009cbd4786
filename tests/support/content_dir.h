#pragma once
// A scratch content folder for a test: files written from strings, removed afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class ContentDir {
 public:
  ContentDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "citybus-content-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(dir_ / "scenes");
    std::filesystem::create_directories(dir_ / "templates");
  }
  ~ContentDir() { std::filesystem::remove_all(dir_); }

  void write(const std::string& relative, const std::string& text) const {
    std::ofstream(dir_ / relative) << text;
  }
  void scene(const std::string& name, const std::string& text) const {
    write("scenes/" + name + ".json", text);
  }
  void templ(const std::string& name, const std::string& text) const {
    write("templates/" + name + ".json", text);
  }
  std::string path() const { return dir_.string(); }
  std::string path(const std::string& relative) const { return (dir_ / relative).string(); }

 private:
  std::filesystem::path dir_;
};
