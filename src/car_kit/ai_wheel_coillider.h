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

  static void describe(TypeBuilder<AIWheelCoillider>& t) {
    t.name("AIWheelCoillider");
    t.field("myWheelCollider", &AIWheelCoillider::myWheelCollider);
  }
};

class AICarDetector : public Component {
 public:
  bool thisRight = false, thisLeft = false, turnLeft = false, turnRight = false;

  void onFrame() override;
  void onTriggerStay(Collider&) override {}

  static void describe(TypeBuilder<AICarDetector>& t) {
    t.name("AICarDetector");
    t.field("thisRight", &AICarDetector::thisRight);
    t.field("thisLeft", &AICarDetector::thisLeft);
    t.field("turnLeft", &AICarDetector::turnLeft);
    t.field("turnRight", &AICarDetector::turnRight);
  }
};

class AIPath : public Component {
 public:
  std::vector<Ref<SceneObject>> path;
  Color rayColor{1, 1, 1, 1};

  static void describe(TypeBuilder<AIPath>& t) {
    t.name("AIPath");
    t.field("path", &AIPath::path);
    t.field("rayColor", &AIPath::rayColor);
  }
};

}  // namespace citybus
