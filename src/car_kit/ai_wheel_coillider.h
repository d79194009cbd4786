#pragma once
// A computer-driven car's visible wheel: spins with its wheel collider, turns with its
// steering and sits where the collider's ray meets the ground. Also `AICarDetector`, a trigger's
// four flags of which right wins over left, and `AIPath`, which marks a waypoint group.

#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"

namespace citybus {

class AIWheelCoillider : public Component {
 public:
  Ref<WheelCollider> myWheelCollider;

  void onFrame() override;

  static void describe(TypeBuilder<AIWheelCoillider>& t);
};

class AICarDetector : public Component {
 public:
  bool thisRight = false, thisLeft = false, turnLeft = false, turnRight = false;

  void onFrame() override;
  void onTriggerStay(Collider&) override {}

  static void describe(TypeBuilder<AICarDetector>& t);
};

class AIPath : public Component {
 public:
  std::vector<Ref<SceneObject>> path;
  Color rayColor{1, 1, 1, 1};

  static void describe(TypeBuilder<AIPath>& t);
};

}  // namespace citybus
