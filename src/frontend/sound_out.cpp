#include "frontend/sound_out.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "frontend/wav_file.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {

// ALSA's own error lines, which it prints to stderr while the sound library looks for a
// device, are silenced through its handler.
extern "C" void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Unless every line is wanted (--verbose), the sound libraries keep their own logging to
// themselves: the game's one warning says what a player needs to know. ALSA is looked up at
// run time, since the sound library loads it itself and may not use it at all.
void silenceSoundLibraries() {
  if (log::echo() == log::Echo::Everything) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
    set(quietAlsa);
}

}  // namespace

SoundOut::SoundOut(Engine& engine) : engine_(engine) {
  silenceSoundLibraries();
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    log::warning("no audio device; the game goes on silently");
    return;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    log::warning("the audio device does not start; the game goes on silently");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return;
  }
  device_ = device;
  context_ = context;
}

SoundOut::~SoundOut() {
  if (!context_) return;
  for (auto& [s, v] : voices_) alDeleteSources(1, &v.id);
  for (auto& [name, id] : buffers_)
    if (id) alDeleteBuffers(1, &id);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
}

unsigned SoundOut::buffer(const std::string& clip) {
  auto it = buffers_.find(clip);
  if (it != buffers_.end()) return it->second;
  std::string path = engine_.options().contentDir + "/sounds/" + clip + ".wav";
  ALuint id = 0;
  std::string error, warning;
  if (!std::filesystem::exists(path)) {
    log::warning("sound \"" + clip + "\" is not in the content (" + path + ")");
  } else if (auto sound = readWav(path, error, warning)) {
    if (!warning.empty()) log::warning("sound \"" + clip + "\": " + warning);
    ALenum format = sound->channels == 1 ? (sound->bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                         : (sound->bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    alGenBuffers(1, &id);
    alBufferData(id, format, sound->samples.data(), static_cast<ALsizei>(sound->samples.size()),
                 sound->rate);
  } else {
    log::warning("sound \"" + clip + "\": " + error);
  }
  return buffers_.emplace(clip, id).first->second;
}

void SoundOut::update(bool muted) {
  if (!context_) return;
  ++frame_;
  AudioListener& listener = engine_.service<AudioListener>();
  alListenerf(AL_GAIN, muted ? 0.0f : listener.volume());
  for (AudioSource* s : listener.playing()) {
    Voice& v = voices_[s];
    bool fresh = !v.source || v.source.get() != s;
    if (fresh) {
      if (!v.id) alGenSources(1, &v.id);
      v.source = Ref<AudioSource>(s);
    }
    // A clip played again from its start, or a source new to this voice, starts over.
    if (fresh || s->time() < v.lastTime || v.frame + 1 != frame_) {
      ALuint b = s->clip.empty() ? 0 : buffer(s->clip);
      alSourceStop(v.id);
      alSourcei(v.id, AL_BUFFER, static_cast<ALint>(b));
      if (b) alSourcePlay(v.id);
    }
    alSourcei(v.id, AL_LOOPING, s->loop ? AL_TRUE : AL_FALSE);
    alSourcef(v.id, AL_PITCH, s->pitch > 0.01f ? s->pitch : 0.01f);
    alSourcef(v.id, AL_GAIN, s->volume());
    v.lastTime = s->time();
    v.frame = frame_;
  }
  // Voices of sources that stopped, or are gone, fall silent.
  std::erase_if(voices_, [&](auto& entry) {
    if (entry.second.frame == frame_) return false;
    alDeleteSources(1, &entry.second.id);
    return true;
  });
}

}  // namespace citybus
