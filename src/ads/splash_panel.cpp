/*
 * Starts a timed routine that switches on `Ads` before asking for the next scene, which replaces
 * this one.
 */
#include "ads/splash_panel.h"

#include "platform/engine.h"
#include "platform/scene_manager.h"

namespace citybus {

void SplashPanel::onStart() { engine().startRoutine(*this, changeScene()); }

Routine SplashPanel::changeScene() {
  co_await Seconds{kHold};
  if (Ads) Ads->setActive(true);
  engine().scenes().load(1);
}

}  // namespace citybus
