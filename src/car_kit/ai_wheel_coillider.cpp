/*
 * Poses a visible wheel from its collider's state each frame, and keeps a detector's left and
 * right flags from both standing.
 */
#include "car_kit/ai_wheel_coillider.h"

#include "platform/clock.h"
#include "platform/engine.h"

namespace citybus {

void AIWheelCoillider::onFrame() {
  if (!myWheelCollider) return;
  const WheelCollider& w = *myWheelCollider;
  Transform& model = transform();
  // Rpm becomes degrees for this frame: 60 rpm over 0.02 s turns 7.2 degrees.
  model.rotate({w.rpm() / 60 * 360 * clock().deltaTime(), 0, 0});
  Vec3 e = model.localEulerAngles();
  model.setLocalEulerAngles({e.x, w.steerAngle - e.z, e.z});
  const Transform& t = w.transform();
  Vec3 up = t.up();
  RaycastHit hit;
  bool ground = engine().service<PhysicsWorld>().raycast(t.position(), -up,
                                                         w.radius + w.suspensionDistance, hit);
  // Off the ground, the wheel hangs at full suspension travel.
  model.setPosition(ground ? hit.point + up * w.radius : t.position() - up * w.suspensionDistance);
}

void AICarDetector::onFrame() {
  if (thisRight) thisLeft = false;
  else if (thisLeft) thisRight = false;
}

}  // namespace citybus
