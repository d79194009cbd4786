/*
 * Waits out the delay, then has the engine call `nextScene` by its bound name.
 */
#include "mission/loading.h"

#include "platform/engine.h"
#include "platform/scene_manager.h"

namespace citybus {

void LOADING::onStart() { engine().invoke(*this, "nextScene", kDelay); }

void LOADING::nextScene() {
  if (Ads) Ads->setActive(true);
  engine().scenes().load(1);
}

}  // namespace citybus
