#include "menus/sound_switch.h"

#include "platform/audio.h"
#include "platform/engine.h"

namespace citybus {

bool toggleSound(Engine& engine) {
  AudioListener& listener = engine.service<AudioListener>();
  bool soundOn = listener.volume() == 0;
  listener.setVolume(soundOn ? 1 : 0);
  return soundOn;
}

void showSoundIcons(SceneObject& button, bool soundOn) {
  for (size_t i = 0; i < button.childCount(); ++i) {
    SceneObject& icon = button.child(i);
    icon.setActive((icon.name() == "open") == soundOn);
  }
}

void SoundIcons::show() {
  soundOn_ = engine().service<AudioListener>().volume() != 0;
  showSoundIcons(object(), soundOn_);
}

void SoundIcons::onEnable() { show(); }

// One comparison a frame: the switch has no notice of its own to listen to.
void SoundIcons::onFrame() {
  if ((engine().service<AudioListener>().volume() != 0) != soundOn_) show();
}

}  // namespace citybus
