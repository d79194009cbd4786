#pragma once
// The sound buttons of the menu and of the options panel: the listener volume is the mute
// switch, and a button's children named "open" show while the sound is on, the others while
// it is off.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class Engine;

// Sound on when it was off, off when it was on; whether it is on now.
bool toggleSound(Engine& engine);
void showSoundIcons(SceneObject& button, bool soundOn);

// On a sound button: its icons show the sound as it is whenever the button shows, and follow
// every switch of it, from this button or any other.
class SoundIcons : public Behaviour {
 public:
  void onEnable() override;
  void onFrame() override;

  static void describe(TypeBuilder<SoundIcons>& t) { t.name("SoundIcons"); }

 private:
  void show();

  // Run-time state, never read from a scene file.
  bool soundOn_ = false;
};

}  // namespace citybus
