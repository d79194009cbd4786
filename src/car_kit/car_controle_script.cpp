#include "car_kit/car_controle_script.h"

#include <algorithm>
#include <cmath>

#include "car_kit/car_readings.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

namespace citybus {

void CarControleScript::onStart() {
  input_ = &engine().service<Input>();
  overlay_ = &engine().service<Overlay>();
  vertical_ = input_->axisHandle("Vertical");
  jump_ = input_->buttonHandle("Jump");
  engine_ = Ref<AudioSource>(getComponent<AudioSource>());
  body_ = Ref<RigidBody>(getComponent<RigidBody>());
  if (body_) body_->setCenterOfMass(centerOfMass);
  if (backLightObject) backLight_ = Ref<Renderer>(backLightObject->getComponent<Renderer>());
}

// The "Jump" button is read first in the frame, before the touches, the Y key and the brake
// button may set the request again, and the wheels read what they left at the next physics
// steps. Read in the physics step, it would clear the others' request before any wheel saw it.
void CarControleScript::onFrame() {
  HandBrake();
  BackLight();
  EngineSound();
  CalculateSpeed();
}

void CarControleScript::showBackLight(Material* look) {
  if (backLight_ && look) backLight_->setMaterial(look);
}

void CarControleScript::BackLight() {
  if (braked || !input_) return;  // the braking wheels set the light
  float v = input_->axis(vertical_);
  if ((currentSpeed > 0 && v < 0) || (currentSpeed < 0 && v > 0))
    showBackLight(brakeLightMaterial.get());
  else if (currentSpeed < 0 && v < 0)
    showBackLight(reverseLightMaterial.get());
  else
    showBackLight(idleLightMaterial.get());
}

// The engine revs the same forward and backward, so reversing does not drive the pitch to zero
// or below, where the sound would stand still.
void CarControleScript::EngineSound() {
  if (!engine_) return;
  if (auto pitch = gearPitch(gearRatio, std::abs(currentSpeed))) engine_->pitch = *pitch;
}

void CarControleScript::CalculateSpeed() {
  if (dataWheel) currentSpeed = wheelSpeed(*dataWheel);
}

void CarControleScript::HandBrake() {
  if (input_) braked = input_->button(jump_);
}

void CarControleScript::onCollision(const Collision& collision) {
  if (collisionSound.empty() || !collision.collider) return;
  RigidBody* other = collision.rigidBody();
  if (other && other == body_.get()) return;
  if (&collision.collider->object().root() == &object().root()) return;
  for (const ContactPoint& c : collision.contacts)
    engine().content().instantiate(collisionSound, c.point, Quat::identity(), &object());
}

float CarControleScript::pointerAngle() const {
  // A car without a top speed shows the pointer at rest, or at the end of the dial once it moves.
  float share = topSpeed > 0 ? std::abs(currentSpeed) / topSpeed : (currentSpeed != 0 ? 1.0f : 0.0f);
  share = std::clamp(share, 0.0f, 1.0f);
  return static_cast<float>(minAnglePointer) +
         (static_cast<float>(maxAnglePointer) - static_cast<float>(minAnglePointer)) * share;
}

void CarControleScript::onOverlay() {
  if (!overlay_) return;
  float w = overlay_->screenWidth(), h = overlay_->screenHeight();
  ScreenRect dial{w - 300, h - 300, 300, 300};
  overlay_->drawTexture(dial, speedOMeterDial);
  overlay_->drawTexture(dial, speedOMeterPointer, pointerAngle(), w - 150, h - 150);
}

}  // namespace citybus
