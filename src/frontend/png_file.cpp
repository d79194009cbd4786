#include "frontend/png_file.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace citybus {

namespace {
// A picture larger than this on either side is refused before any memory is taken for it.
constexpr png_uint_32 kMaxSide = 8192;
constexpr uint64_t kMostDeflateRatio = 1032;

struct File {
  FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};
}  // namespace

std::shared_ptr<Texture> readPng(const std::string& path, std::string& error) {
  File file{std::fopen(path.c_str(), "rb")};
  if (!file.f) {
    error = "cannot open " + path;
    return nullptr;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.f)) {
    error = path + ": " + image.message;
    return nullptr;
  }
  if (image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " is larger than " + std::to_string(kMaxSide) + " pixels a side";
    return nullptr;
  }
  // Deflate makes at most 1032 bytes of one, so the file bounds the rows it can hold; a picture
  // that claims more (each row is a filter byte and at least a bit a pixel) is refused before
  // memory is taken for it.
  std::error_code ec;
  const uint64_t fileBytes = std::filesystem::file_size(path, ec);
  const uint64_t leastRowBytes = uint64_t{image.height} * (1 + (uint64_t{image.width} + 7) / 8);
  if (ec || leastRowBytes > fileBytes * kMostDeflateRatio) {
    png_image_free(&image);
    error = path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels cannot come from a file of " + std::to_string(fileBytes) + " bytes";
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return nullptr;
  }
  return std::make_shared<Texture>(static_cast<int>(image.width), static_cast<int>(image.height),
                                   std::move(pixels));
}

std::optional<std::string> writePng(const std::string& path, const Texture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width());
  image.height = static_cast<png_uint_32>(picture.height());
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels().data(), 0, nullptr))
    return path + ": " + image.message;
  return std::nullopt;
}

}  // namespace citybus
