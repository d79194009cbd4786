#pragma once
// WAV files of 8- or 16-bit PCM, mono or stereo: the game's sounds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace citybus {

struct Sound {
  int channels = 1;
  int rate = 22050;
  int bits = 16;
  std::vector<uint8_t> samples;
};

// The fault, naming the file, in `error` when the file is not such a WAV; what was wrong but
// mended (a part of a frame at the end, left out) in `warning`.
std::optional<Sound> readWav(const std::string& path, std::string& error, std::string& warning);

}  // namespace citybus
