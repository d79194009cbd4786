/*
 * Decodes the input bytes as a picture and aborts unless exactly one outcome came back: a texture
 * with an empty error, or no texture and a reason.
 */
#include <cstdlib>
#include <span>

#include "platform/picture_decoder.h"
#include "targets.h"

namespace citybus::fuzz {

int picture(const std::uint8_t* data, std::size_t size) {
  // Small limits keep each input fast while reaching every refusal.
  DecodedPicture p = decodePicture(std::span(data, size), PictureLimits{512});
  if (p.texture) {
    const Texture& t = *p.texture;
    // Four bytes a pixel: a 2 by 3 texture must hold 24.
    if (!p.error.empty() || t.width() <= 0 || t.height() <= 0 || t.width() > 512 ||
        t.height() > 512 ||
        t.pixels().size() != static_cast<size_t>(t.width()) * t.height() * 4)
      std::abort();
  } else if (p.error.empty()) {
    std::abort();
  }
  return 0;
}

}  // namespace citybus::fuzz
