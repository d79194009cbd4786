#pragma once
// The splash screen: held for 3 s of game time (a time scale of 0 holds it too), then the
// scene at position 1 of the build list replaces the current one. As it leaves it switches on
// its `Ads` object, when one is set: the ad layer, which starts and stays for the run from
// then on, so the networks start only once the player is past the consent and the splash.

#include "platform/scheduler.h"
#include "platform/scene.h"

namespace citybus {

class SplashPanel : public Component {
 public:
  static constexpr float kHold = 3.0f;

  Ref<SceneObject> Ads;

  void onStart() override;
  Routine changeScene();

  static void describe(TypeBuilder<SplashPanel>& t) {
    t.name("SplashPanel");
    t.field("Ads", &SplashPanel::Ads);
  }
};

}  // namespace citybus
