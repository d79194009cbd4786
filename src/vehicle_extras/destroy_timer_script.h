#pragma once
// Removes its scene object once it has lived `destroyAfter` seconds of game time (a skid mark,
// a collision sound). A stopped clock keeps it.

#include "platform/scene.h"

namespace citybus {

class DestroyTimerScript : public Component {
 public:
  float destroyAfter = 7;
  float timer = 0;

  void onFrame() override;

  static void describe(TypeBuilder<DestroyTimerScript>& t) {
    t.name("DestroyTimerScript");
    t.field("destroyAfter", &DestroyTimerScript::destroyAfter).within(0, 1e6);
    t.field("timer", &DestroyTimerScript::timer).within(0, 1e6);
  }
};

}  // namespace citybus
