/*
 * Loads a whole WAV file into memory, walks its RIFF chunks and hands back the format with the raw
 * sample bytes. Each failure fills `error` and returns nothing, while a cut-off last frame only
 * fills `warning`. SoundOut::buffer picks an OpenAL format from `channels` and `bits` alone, so
 * the checks at the end must keep other values out.
 */
#include "frontend/wav_file.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace citybus {

namespace {
// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 gives
// 44100. The top byte is widened first because shifting it as an int could reach the sign bit.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr size_t kMaxBytes = 64u << 20;  // no sound of the game comes near this
}  // namespace

std::optional<Sound> readWav(const std::string& path, std::string& error, std::string& warning) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return std::nullopt;
  }
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, which turns into a huge size and is stopped by the limit below.
  auto size = static_cast<size_t>(in.tellg());
  if (size > kMaxBytes) {
    error = path + ": larger than " + std::to_string(kMaxBytes >> 20) + " MB";
    return std::nullopt;
  }
  in.seekg(0);
  std::vector<uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4)) {
    error = path + ": not a WAV file";
    return std::nullopt;
  }
  Sound out;
  bool format = false, data = false;
  for (size_t at = 12; at + 8 <= size;) {
    uint32_t length = u32(&bytes[at + 4]);
    const uint8_t* body = &bytes[at + 8];
    // Subtracting cannot wrap, since the loop condition guarantees 8 bytes from `at`; adding
    // `length` to `at` might where size_t is 32 bits.
    if (length > size - at - 8) {
      error = path + ": chunk \"" + std::string(reinterpret_cast<const char*>(&bytes[at]), 4) +
              "\" runs past the end";
      return std::nullopt;
    }
    if (!std::memcmp(&bytes[at], "fmt ", 4) && length >= 16) {
      if (u16(body) != 1) {
        error = path + ": fmt: only PCM is read";
        return std::nullopt;
      }
      out.channels = u16(body + 2);
      out.rate = static_cast<int>(u32(body + 4));
      out.bits = u16(body + 14);
      format = true;
    } else if (!std::memcmp(&bytes[at], "data", 4)) {
      out.samples.assign(body, body + length);
      data = true;
    }
    // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + length + (length & 1);
  }
  if (!format || !data) {
    error = path + (format ? ": no data chunk" : ": no fmt chunk");
    return std::nullopt;
  }
  // A rate above the int range arrives here negative and is refused too. Past this test a frame is
  // 1, 2 or 4 bytes, so the remainder below never divides by zero.
  if ((out.channels != 1 && out.channels != 2) || (out.bits != 8 && out.bits != 16) ||
      out.rate <= 0 || out.rate > 192000) {
    error = path + ": fmt: " + std::to_string(out.channels) + " channels of " +
            std::to_string(out.bits) + " bits at " + std::to_string(out.rate) +
            " Hz is not read (mono or stereo, 8 or 16 bits)";
    return std::nullopt;
  }
  const size_t frame = static_cast<size_t>(out.channels) * (out.bits / 8);
  // For 16-bit stereo a frame is 4 bytes: 1003 bytes leave 3 over, and 1000 are kept.
  if (const size_t extra = out.samples.size() % frame) {
    warning = path + ": data: " + std::to_string(out.samples.size()) + " bytes are not whole " +
              std::to_string(frame) + "-byte frames; the last " + std::to_string(extra) +
              " are left out";
    out.samples.resize(out.samples.size() - extra);
  }
  return out;
}

}  // namespace citybus
