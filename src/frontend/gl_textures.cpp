/*
 * Uploads pictures to OpenGL on first request and answers later requests from two maps, one keyed
 * by name, the other by the picture's address. Uploading and destruction both call OpenGL, so its
 * context must be current then, and this object has to go before the context does.
 */
#include "frontend/gl_textures.h"

#include <epoxy/gl.h>

#include <filesystem>

#include "frontend/png_file.h"
#include "platform/log.h"

namespace citybus {

GlTextures::~GlTextures() {
  for (auto& [name, picture] : named_)
    if (picture.id) glDeleteTextures(1, &picture.id);
  for (auto& [p, made] : made_) glDeleteTextures(1, &made.id);
}

unsigned GlTextures::upload(const Texture& picture) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width(), picture.height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, picture.pixels().data());
  // The minifying filter set next reads the smaller levels, so they are built here from the level
  // just uploaded.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return id;
}

const GlTextures::Named& GlTextures::picture(const std::string& name) {
  auto it = named_.find(name);
  if (it != named_.end()) return it->second;
  std::string path = contentDir_ + "/pictures/" + name + ".png";
  Named found;
  if (std::filesystem::exists(path)) {
    std::string error;
    if (auto picture = readPng(path, error))
      found = {upload(*picture), picture->width(), picture->height()};
    else
      log::warning("picture \"" + name + "\": " + error);
  } else {
    log::info("picture \"" + name + "\" is not in the content (" + path + "); drawn in its colour");
  }
  // Failures are stored too, with id 0, so a missing or unreadable file is tried and logged once.
  // References to map elements survive later insertions, so the result stays valid.
  return named_.emplace(name, found).first->second;
}

unsigned GlTextures::of(const std::shared_ptr<const Texture>& picture) {
  if (!picture) return 0;
  auto it = made_.find(picture.get());
  // An address alone proves nothing, since a new picture may reuse it. The weak pointer of a
  // destroyed picture locks to null, which never equals the non-null argument.
  if (it != made_.end() && it->second.picture.lock() == picture) return it->second.id;
  // A picture at the address of one that has gone: the old texture is dropped first.
  if (it != made_.end()) {
    glDeleteTextures(1, &it->second.id);
    made_.erase(it);
  }
  unsigned id = upload(*picture);
  made_.emplace(picture.get(), Made{picture, id});
  return id;
}

}  // namespace citybus
