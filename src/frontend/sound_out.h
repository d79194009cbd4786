#pragma once
// Plays the engine's audio sources through OpenAL Soft: each playing source gets a voice with
// its clip (content/sounds/NAME.wav), loop, pitch and volume, and the listener's volume is the
// gain of everything (the game's mute switch). Without an audio device the game goes on
// silently, with one warning.

#include <string>
#include <unordered_map>

#include "platform/handle.h"

namespace citybus {

class Engine;
class AudioSource;

class SoundOut {
 public:
  explicit SoundOut(Engine& engine);
  ~SoundOut();
  SoundOut(const SoundOut&) = delete;
  SoundOut& operator=(const SoundOut&) = delete;

  bool hasDevice() const { return context_ != nullptr; }
  // Brings the voices in line with the sources playing now; `muted` silences them all (a
  // full-screen ad is showing).
  void update(bool muted = false);

 private:
  struct Voice {
    Ref<AudioSource> source;
    unsigned id = 0;
    float lastTime = 0;
    unsigned long frame = 0;  // the update that last saw it playing
  };
  unsigned buffer(const std::string& clip);

  Engine& engine_;
  void* device_ = nullptr;
  void* context_ = nullptr;
  std::unordered_map<std::string, unsigned> buffers_;  // 0: unreadable
  std::unordered_map<const AudioSource*, Voice> voices_;
  unsigned long frame_ = 0;
};

}  // namespace citybus
