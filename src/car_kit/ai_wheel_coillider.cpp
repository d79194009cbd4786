#include "car_kit/ai_wheel_coillider.h"

#include "platform/clock.h"
#include "platform/engine.h"

namespace citybus {

void AIWheelCoillider::onFrame() {
  if (!myWheelCollider) return;
  const WheelCollider& w = *myWheelCollider;
  Transform& model = transform();
  model.rotate({w.rpm() / 60 * 360 * clock().deltaTime(), 0, 0});
  Vec3 e = model.localEulerAngles();
  model.setLocalEulerAngles({e.x, w.steerAngle - e.z, e.z});
  const Transform& t = w.transform();
  Vec3 up = t.up();
  RaycastHit hit;
  bool ground = engine().service<PhysicsWorld>().raycast(t.position(), -up,
                                                         w.radius + w.suspensionDistance, hit);
  model.setPosition(ground ? hit.point + up * w.radius : t.position() - up * w.suspensionDistance);
}

void AIWheelCoillider::describe(TypeBuilder<AIWheelCoillider>& t) {
  t.name("AIWheelCoillider");
  t.field("myWheelCollider", &AIWheelCoillider::myWheelCollider);
}

void AICarDetector::onFrame() {
  if (thisRight) thisLeft = false;
  else if (thisLeft) thisRight = false;
}

void AICarDetector::describe(TypeBuilder<AICarDetector>& t) {
  t.name("AICarDetector");
  t.field("thisRight", &AICarDetector::thisRight);
  t.field("thisLeft", &AICarDetector::thisLeft);
  t.field("turnLeft", &AICarDetector::turnLeft);
  t.field("turnRight", &AICarDetector::turnRight);
}

void AIPath::describe(TypeBuilder<AIPath>& t) {
  t.name("AIPath");
  t.field("path", &AIPath::path);
  t.field("rayColor", &AIPath::rayColor);
}

}  // namespace citybus
