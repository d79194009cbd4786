#pragma once
// Decodes a picture that came from outside (a download): PNG or JPEG, told apart by their
// leading bytes, never by a name or a header the server sent. Anything else, a truncated or
// damaged file, or a picture larger than the limits is refused with the reason; nothing is
// decoded before its size is known to be within them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/rendering.h"

namespace citybus {

struct PictureLimits {
  int maxSide = 4096;  // pixels, each way
};

struct DecodedPicture {
  std::shared_ptr<const Texture> texture;  // null when refused
  std::string error;                       // why it was refused
};

DecodedPicture decodePicture(std::span<const uint8_t> bytes, PictureLimits limits = {});

}  // namespace citybus
