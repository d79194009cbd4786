/*
 * Splits the chase in two: the physics step derives the wanted angle and the field of view from
 * the car's body, and the late frame eases yaw and height toward the car. `rotationVector.y`
 * carries the angle between them.
 */
#include "car_kit/car_camera_script.h"

#include <algorithm>

#include "platform/clock.h"

namespace citybus {

namespace {
// From `from` toward `to` by `t` (0..1) the shorter way round, degrees.
float lerpAngle(float from, float to, float t) {
  // From 350 to 10 the turn is 20 degrees forward, not 340 back.
  float d = wrapDegrees(to - from);
  if (d > 180) d -= 360;
  return from + d * std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

void CarCameraScript::onStart() { camera_ = Ref<Camera>(getComponent<Camera>()); }

void CarCameraScript::onPhysicsStep() {
  if (!car) return;
  if (bodyOf_ != car.get()) {
    bodyOf_ = car;
    body_ = Ref<RigidBody>(car->getComponent<RigidBody>());
  }
  if (!body_) return;
  const Transform& t = car->transform();
  Vec3 velocity = body_->velocity();
  Vec3 local = t.inverseTransformDirection(velocity);
  float yaw = t.rotation().yaw();
  // The half-unit threshold keeps the view from flipping while the car barely rolls backward.
  rotationVector.y = local.z < -0.5f && rotate ? yaw + 180 : yaw;
  // Widened past 120 degrees, the view would turn inside out at 180.
  if (camera_)
    camera_->fieldOfView = std::clamp(DefaultFOV + velocity.length() * zoomRacio, 1.0f, kWidestView);
}

void CarCameraScript::onLateFrame() {
  if (!car) return;
  float dt = clock().deltaTime();
  Transform& t = transform();
  const Vec3 target = car->transform().position();
  float angle = lerpAngle(t.rotation().yaw(), rotationVector.y, rotationDamping * dt);
  float y = t.position().y;
  // Clamped, a long frame lands on the target height instead of overshooting it.
  y += (target.y + height - y) * std::clamp(heightDamping * dt, 0.0f, 1.0f);
  Vec3 back = Quat::euler(0, angle, 0) * Vec3::forward() * distance;
  t.setPosition({target.x - back.x, y, target.z - back.z});
  t.lookAt(target);
}

}  // namespace citybus
