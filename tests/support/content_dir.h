#pragma once
// A scratch content folder for a test: scenes and templates written from strings.

#include <string>

#include "support/temp_dir.h"

class ContentDir : public TempDir {
 public:
  void scene(const std::string& name, const std::string& text) const {
    write("scenes/" + name + ".json", text);
  }
  void templ(const std::string& name, const std::string& text) const {
    write("templates/" + name + ".json", text);
  }
};
