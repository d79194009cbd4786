#pragma once
// Spins a prop about its vertical axis at 100 degrees per second of game time, keeping the
// pitch and roll it started with. The yaw keeps growing; it is not wrapped.

#include "platform/scene.h"

namespace citybus {

class Rotate : public Component {
 public:
  static constexpr float kDegreesPerSecond = 100;

  // Run-time state: the Euler angles written every frame, taken from the object at start.
  Vec3 angle;

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<Rotate>& t) { t.name("Rotate"); }
};

}  // namespace citybus
