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

}  // namespace citybus
