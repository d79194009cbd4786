/*
 * Checks decoding of PNG and JPEG bytes held in memory. A picture either yields a texture or an
 * error naming the reason, and size limits apply to both formats. The inputs are generated by
 * helpers, then cut or altered for the failing cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture_decoder.h"
#include "support/loopback_server.h"

using namespace citybus;

namespace {

DecodedPicture decode(const std::string& bytes, PictureLimits limits = {}) {
  // The span only borrows the string's bytes, which the caller keeps alive for the length of the
  // call.
  return decodePicture(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), limits);
}

TEST(PictureDecoder, ReadsPngAndJpegByTheirLeadingBytes) {
  struct Case { std::string bytes; int width, height; uint8_t red; };
  const Case cases[] = {
      {pngFile(3, 2, 10, 20, 30), 3, 2, 10},
      {jpegFile(24, 8, 250, 0, 0), 24, 8, 250},
      {pngFile(4096, 1), 4096, 1, 200},
  };
  for (const Case& c : cases) {
    DecodedPicture p = decode(c.bytes);
    ASSERT_TRUE(p.texture) << p.error;
    EXPECT_EQ(p.texture->width(), c.width);
    EXPECT_EQ(p.texture->height(), c.height);
    // JPEG is lossy, so the first pixel's red may be off by up to 6; the fourth byte is alpha,
    // fully opaque.
    EXPECT_NEAR(p.texture->pixels()[0], c.red, 6);
    EXPECT_EQ(p.texture->pixels()[3], 255);
  }
}

TEST(PictureDecoder, RefusesWhatIsNotAWholePictureWithinTheLimits) {
  const std::string png = pngFile(16, 16);
  const std::string jpeg = jpegFile(16, 16);
  std::string damaged = png;
  // XOR with a non-zero value is certain to change the middle byte.
  damaged[png.size() / 2] ^= 0x5a;
  struct Case { const char* name; std::string bytes; const char* reason; };
  // A PNG starts with an 8-byte signature and ends with a 12-byte IEND chunk, so the cuts leave
  // only the signature or remove just that end.
  const Case cases[] = {
      {"empty", "", "not a PNG or JPEG"},
      {"gif", "GIF89a....", "not a PNG or JPEG"},
      {"signature only", png.substr(0, 8), "PNG"},
      {"png cut short", png.substr(0, png.size() - 20), "PNG"},
      {"png without its end", png.substr(0, png.size() - 12), "PNG"},
      {"png damaged", damaged, "PNG"},
      {"jpeg cut short", jpeg.substr(0, jpeg.size() / 2), "JPEG"},
      {"png too tall", pngFile(1, 100000), "PNG"},
      {"png too wide", pngFile(4097, 1), "PNG"},
      {"jpeg too wide", jpegFile(5000, 1), "larger than 4096 pixels a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedPicture p = decode(c.bytes);
    EXPECT_FALSE(p.texture);
    EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
  }
  // A caller's own limit counts as well: 20 pixels a side exceed 16.
  EXPECT_FALSE(decode(pngFile(20, 20), PictureLimits{16}).texture);
}

}  // namespace
