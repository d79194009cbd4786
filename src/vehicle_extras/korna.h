#pragma once
// The horn button: sounds while it is held. It answers the press and release of its own
// interface element and plays the audio source on the same object (its clip and looping are
// the scene's); a second press starts the sound again from its beginning.

#include "platform/audio.h"
#include "platform/scene.h"

namespace citybus {

class Korna : public Component {
 public:
  // Run-time state: taken from the same object at start; without one the horn stays silent.
  Ref<AudioSource> ses;

  void onStart() override;
  void onPress() override;
  void onRelease() override;

  static void describe(TypeBuilder<Korna>& t) { t.name("Korna"); }
};

}  // namespace citybus
