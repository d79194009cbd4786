/*
 * Starts the object's audio source on press and stops it on release.
 */
#include "vehicle_extras/korna.h"

namespace citybus {

void Korna::onStart() { ses = Ref<AudioSource>(getComponent<AudioSource>()); }

void Korna::onPress() {
  if (ses) ses->play();
}

void Korna::onRelease() {
  if (ses) ses->stop();
}

}  // namespace citybus
