#pragma once
// Pictures on the graphics card: the content's pictures by name (content/pictures/NAME.png,
// read once) and pictures made at run time, uploaded once per picture.

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/rendering.h"

namespace citybus {

class GlTextures {
 public:
  explicit GlTextures(std::string contentDir) : contentDir_(std::move(contentDir)) {}
  ~GlTextures();
  GlTextures(const GlTextures&) = delete;
  GlTextures& operator=(const GlTextures&) = delete;

  struct Named {
    unsigned id = 0;  // 0 when there is no such picture
    int width = 0, height = 0;
  };
  // The texture of a content picture, 0 when there is none (said once per name).
  unsigned named(const std::string& name) { return picture(name).id; }
  // The same with the picture's size in pixels.
  const Named& picture(const std::string& name);
  // The texture of a picture made at run time; kept while the picture lives.
  unsigned of(const std::shared_ptr<const Texture>& picture);

  static unsigned upload(const Texture& picture);

 private:
  struct Made {
    std::weak_ptr<const Texture> picture;
    unsigned id = 0;
  };
  std::string contentDir_;
  std::unordered_map<std::string, Named> named_;
  std::unordered_map<const Texture*, Made> made_;
};

}  // namespace citybus
