#pragma once
// PNG files through libpng: pictures of the content read as RGBA, and screenshots written.

#include <memory>
#include <optional>
#include <string>

#include "platform/rendering.h"

namespace citybus {

// Reads a PNG file into RGBA pixels; null, with the reason in `error`, when it cannot: above
// 8192 pixels a side, or too small a file for the rows it claims, it is refused before any
// pixel is made.
std::shared_ptr<Texture> readPng(const std::string& path, std::string& error);
// Writes RGBA pixels, rows from the top; the reason when it cannot.
std::optional<std::string> writePng(const std::string& path, const Texture& picture);

}  // namespace citybus
