/*
 * Carries the car script's state to one wheel collider and the collider's motion back to the
 * visible wheel. Each frame reads touches, places and spins the model and sets the front
 * stiffness; each physics step sets torque, steering and brakes. The variants supply throttle and
 * steering through virtual methods, and the wheels of a car share one car script, whose braked
 * flag selects between the driving and braking paths.
 */
#include "car_kit/wheel_scripts.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/engine.h"

namespace citybus {

void WheelScript::onStart() {
  input_ = &engine().service<Input>();
  wheelCollider = Ref<WheelCollider>(getComponent<WheelCollider>());
  SceneObject& root = object().root();
  carScript = Ref<CarControleScript>(root.getComponent<CarControleScript>());
  body_ = Ref<RigidBody>(root.getComponent<RigidBody>());
  SetValues();
}

// Records the collider's own stiffness as the value to return to after a slip, so it has to run
// before ReverseSlip() or HandBrake() first overwrites it.
void WheelScript::SetValues() {
  if (wheelCollider) {
    myForwardFriction = wheelCollider->forwardFriction().stiffness;
    mySidewayFriction = wheelCollider->sidewaysFriction().stiffness;
  }
  slipSidewayFriction = 0.085f;
  slipForwardFriction = 0.05f;
}

void WheelScript::onFrame() {
  if (!carScript || !wheelCollider) return;
  // Touches come first because they may change braked, which applyFront() reads during
  // ReverseSlip().
  touchInput();
  WheelPosition();
  ReverseSlip();
  if (!wheelTransform) return;
  Transform& model = wheelTransform->transform();
  // At 60 rpm the wheel turns 360 degrees a second, so a frame of 1/60 s adds 6 degrees.
  model.rotate({wheelCollider->rpm() / 60 * 360 * clock().deltaTime(), 0, 0});
  if (role() == Steer || role() == SteerAndMotor) {
    Vec3 e = model.localEulerAngles();
    model.setLocalEulerAngles({e.x, wheelCollider->steerAngle - e.z, e.z});
  }
}

void WheelScript::onPhysicsStep() {
  if (!carScript || !wheelCollider) return;
  if (role() == SteerAndMotor || role() == Motor) TorqueControle();
  if (role() == Steer || role() == SteerAndMotor) SteerControle();
  if (handBreakable) HandBrake();
  // Has to follow HandBrake(), which zeroes the brake torque while the car is not braked and would
  // otherwise wipe out the braking set here.
  if (!carScript->braked) Decellaration();
}

void WheelScript::WheelPosition() {
  if (!wheelTransform) return;
  const Transform& t = transform();
  Vec3 up = t.up();
  RaycastHit hit;
  // The ray reaches the bottom of a fully extended wheel. On a hit the centre sits one radius
  // above the ground; on a miss the wheel hangs at full suspension length.
  bool ground = engine().service<PhysicsWorld>().raycast(
      t.position(), -up, wheelCollider->radius + wheelCollider->suspensionDistance, hit);
  wheelTransform->transform().setPosition(ground ? hit.point + up * wheelCollider->radius
                                                 : t.position() - up * wheelCollider->suspensionDistance);
}

void WheelScript::ReverseSlip() {
  if (carScript->currentSpeed >= 0)
    applyFront(myForwardFriction, mySidewayFriction);
  else
    applyFront(slipForwardFriction, slipSidewayFriction);
}

void WheelScript::applyStiffness(float forward, float sideways) {
  FrictionCurve f = wheelCollider->forwardFriction();
  f.stiffness = forward;
  wheelCollider->setForwardFriction(f);
  FrictionCurve s = wheelCollider->sidewaysFriction();
  s.stiffness = sideways;
  wheelCollider->setSidewaysFriction(s);
}

void WheelScript::applyFront(float forward, float sideways) {
  if (role() == Steer || (role() == SteerAndMotor && !carScript->braked))
    applyStiffness(forward, sideways);
}

void WheelScript::applyRear(float forward, float sideways) {
  if (role() == Motor || (role() == SteerAndMotor && !carScript->braked))
    applyStiffness(forward, sideways);
}

void WheelScript::TorqueControle() {
  const CarControleScript& car = *carScript;
  if (car.currentSpeed >= car.topSpeed || car.currentSpeed <= -car.maxReverseSpeed || car.braked)
    wheelCollider->motorTorque = 0;
  else
    wheelCollider->motorTorque = car.maxTorque * throttle();
}

void WheelScript::SteerControle() {
  const CarControleScript& car = *carScript;
  // This is a length, never negative, so reversing narrows the steering just as driving forward
  // does.
  float s = body_ ? body_->velocity().length() : 0.0f;
  // A car whose steering never narrows (no speed for it) steers at its high-speed angle once
  // it moves, rather than dividing by zero.
  speedFactor = car.lowestSteerAtSpeed > 0 ? s / car.lowestSteerAtSpeed : (s > 0 ? 1.0f : 0.0f);
  float f = std::clamp(speedFactor, 0.0f, 1.0f);
  // With angles of 10 at low speed and 1 at high speed, half of lowestSteerAtSpeed gives 10 + (1 -
  // 10) * 0.5 = 5.5; the clamp holds the limit at 1 beyond that speed.
  float limit = car.lowSpeedSteerAngel + (car.highSpeedSteerAngel - car.lowSpeedSteerAngel) * f;
  float in = steerInput();
  wheelCollider->steerAngle = limit * (invertSteer ? -in : in);
}

void WheelScript::HandBrake() {
  CarControleScript& car = *carScript;
  FrictionCurve side = wheelCollider->sidewaysFriction();
  if (!car.braked) {
    side.extremumValue = 10000;
    wheelCollider->setSidewaysFriction(side);
    wheelCollider->brakeTorque = 0;
    applyRear(myForwardFriction, mySidewayFriction);
    return;
  }
  // Speeds from 0 to 1 match neither branch, so the stiffness stays as it was.
  if (car.currentSpeed > 1)
    applyRear(slipForwardFriction, slipSidewayFriction);
  else if (car.currentSpeed < 0)
    applyRear(1, 1);
  // Read again because applyRear() may have stored a new stiffness; writing back the earlier copy
  // would undo it.
  side = wheelCollider->sidewaysFriction();
  side.extremumValue = 300;
  wheelCollider->setSidewaysFriction(side);
  wheelCollider->brakeTorque = car.maxBrakeTorque;
  wheelCollider->motorTorque = 0;
  car.showBackLight(std::abs(car.currentSpeed) >= 1 ? car.brakeLightMaterial.get()
                                                    : car.idleLightMaterial.get());
}

// One finger, or three and more, changes nothing, so the last throttle and brake state carries on.
// Below a speed of 1, two fingers lift the brake again, since TorqueControle() gives no torque
// while braked.
void WheelScriptAndroid::touchInput() {
  CarControleScript& car = *carScript;
  size_t fingers = input().touches().size();
  if (fingers == 2) {
    car.braked = true;
    if (car.currentSpeed < 1) {
      acceleration = -0.7f;
      car.braked = false;
    }
  } else if (fingers == 0) {
    car.braked = false;
    acceleration = 0.7f;
  }
}

void WheelScriptPC::onStart() {
  // The base start sets the pointer that input() dereferences, so it has to run before the axis
  // lookups.
  WheelScript::onStart();
  vertical_ = input().axisHandle("Vertical");
  horizontal_ = input().axisHandle("Horizontal");
}

void WheelScriptPC::Decellaration() {
  // Any nonzero axis, reverse included, releases this brake.
  wheelCollider->brakeTorque = input().axis(vertical_) != 0 ? 0.0f : carScript->decellarationSpeed;
}

}  // namespace citybus
