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

  // The texture of a content picture, 0 when there is none (said once per name).
  unsigned named(const std::string& name);
  // The texture of a picture made at run time; kept while the picture lives.
  unsigned of(const std::shared_ptr<const Texture>& picture);

  static unsigned upload(const Texture& picture);

 private:
  struct Made {
    std::weak_ptr<const Texture> picture;
    unsigned id = 0;
  };
  std::string contentDir_;
  std::unordered_map<std::string, unsigned> named_;
  std::unordered_map<const Texture*, Made> made_;
};

}  // namespace citybus
