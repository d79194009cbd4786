#pragma once
// Sound as state: the global listener volume and the audio sources with their clips, play and
// stop, pitch and volume. A front end mixes what is playing; playback positions advance here,
// in real time, so that sounds end when their clips do even while the game clock is held.

#include <span>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/scene.h"

namespace citybus {

class AudioSource;

// The listener (`engine.service<AudioListener>()`): the global volume, which lasts across
// scene loads, and the sources that are playing.
class AudioListener : public EngineSystem {
 public:
  explicit AudioListener(Engine& engine);
  ~AudioListener() override;

  // From 0 (silent) to 1.
  float volume() const { return volume_; }
  void setVolume(float volume);

  size_t playingCount() const { return playing_.size(); }
  // The sources playing now, for a front end to mix; changed only by play, stop and the end
  // of a clip.
  std::span<AudioSource* const> playing() const { return playing_; }

  // Advances every playing source by the real time of the frame.
  void endOfFrame() override;

 private:
  friend class AudioSource;
  void add(AudioSource& source);
  void remove(AudioSource& source);

  Engine& engine_;
  float volume_ = 1;
  std::vector<AudioSource*> playing_;
};

class AudioSource : public Behaviour {
 public:
  std::string clip;       // name of the sound in the content
  float clipLength = 0;   // seconds; set with the clip, 0 while unknown (plays until stopped)
  float pitch = 1;        // playback speed; 0 or below holds the sound where it is
  bool loop = false;
  bool playOnAwake = false;  // starts playing whenever the source goes live

  // Plays the clip from its beginning, also when it was playing already. A source that is not
  // live does not play.
  void play();
  void stop();
  bool isPlaying() const { return listener_ != nullptr; }
  // Seconds into the clip.
  float time() const { return time_; }

  // From 0 to 1, scaled by the listener's volume when mixed.
  float volume() const;
  void setVolume(float volume);

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<AudioSource>& t) {
    t.name("AudioSource");
    t.field("clip", &AudioSource::clip);
    t.field("clipLength", &AudioSource::clipLength);
    t.field("volume", &AudioSource::volume_);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.op("play", &AudioSource::play);
    t.op("stop", &AudioSource::stop);
  }

 private:
  friend class AudioListener;
  // Moves the playback on by `seconds` of real time; false when the clip has ended.
  bool advance(float seconds);

  float volume_ = 1;

  // Run-time state, never read from a scene file.
  float time_ = 0;
  AudioListener* listener_ = nullptr;  // set while playing
  size_t slot_ = 0;                    // position in the listener's playing list
};

}  // namespace citybus
