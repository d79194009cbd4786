/*
 * Accumulates mouse movement into yaw and pitch, then rebuilds the camera's rotation and position
 * from them each late frame while there is a target.
 */
#include "car_kit/mouse_orbit_2.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/physics.h"

namespace citybus {

void MouseOrbit_2::onStart() {
  input_ = &engine().service<Input>();
  mouseX_ = input_->axisHandle("Mouse X");
  mouseY_ = input_->axisHandle("Mouse Y");
  Vec3 e = transform().eulerAngles();
  x = e.y;
  // A reading of 350 becomes -10, which the pitch limits can then compare correctly.
  y = e.x > 180 ? e.x - 360 : e.x;  // a camera tilted up reads as a negative pitch
  if (auto* body = getComponent<RigidBody>()) body->setConstraints(body->constraints() | RigidBody::FreezeRotation);
}

void MouseOrbit_2::onLateFrame() {
  if (!target) return;
  x += input_->axis(mouseX_) * xSpeed * 0.02f;
  y -= input_->axis(mouseY_) * ySpeed * 0.02f;
  if (y < -360) y += 360;
  if (y > 360) y -= 360;
  y = std::clamp(y, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
  Quat rotation = Quat::euler(y, x, 0);
  transform().setRotation(rotation);
  // Steps back from the target along the camera's own forward axis, so the target stays in the
  // centre of the view.
  transform().setPosition(target->transform().position() + rotation * Vec3{0, 0, -distance});
}

}  // namespace citybus
