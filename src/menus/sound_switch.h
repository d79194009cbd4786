#pragma once
// The sound buttons of the menu and of the options panel: the listener volume is the mute
// switch, and a button's children named "open" show while the sound is on, the others while
// it is off.

namespace citybus {

class Engine;
class SceneObject;

// Sound on when it was off, off when it was on; whether it is on now.
bool toggleSound(Engine& engine);
void showSoundIcons(SceneObject& button, bool soundOn);

}  // namespace citybus
