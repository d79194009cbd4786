#pragma once
// A brake zone for the kit's computer-driven cars, on a trigger volume: a car tagged "AI" that
// stays inside is braked while at or above `minCarSpeed` and let roll below it, so it holds its
// speed about there; leaving, it is let go. Its brake light shows while it is inside.

#include "platform/physics.h"
#include "platform/scene.h"

namespace citybus {

class AIBrakeSector : public Component {
 public:
  float maxBreakTorque = 0;
  float minCarSpeed = 0;

  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  static void describe(TypeBuilder<AIBrakeSector>& t) {
    t.name("AIBrakeSector");
    t.field("maxBreakTorque", &AIBrakeSector::maxBreakTorque).within(0, 1e6);
    t.field("minCarSpeed", &AIBrakeSector::minCarSpeed).within(-1e4, 1e4);
  }
};

}  // namespace citybus
