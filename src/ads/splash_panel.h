#pragma once
// The splash screen: held for 3 s of game time (a time scale of 0 holds it too), then the
// scene at position 1 of the build list replaces the current one.

#include "platform/scheduler.h"
#include "platform/scene.h"

namespace citybus {

class SplashPanel : public Component {
 public:
  static constexpr float kHold = 3.0f;

  void onStart() override;
  Routine changeScene();

  static void describe(TypeBuilder<SplashPanel>& t);
};

}  // namespace citybus
