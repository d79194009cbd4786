/*
 * Turns driver commands into wheel torques and steering angles, and places the chase or seat
 * camera and the cab's steering wheel from the result. Each physics step measures the speed, takes
 * a command from the driver program or the input, settles direction and gear, then writes torques
 * to the wheel colliders. Frame hooks handle gear buttons and visuals. Gear, shift timer, steering
 * angle and brake latch carry over between steps, so the order within a step matters.
 */
#include "platform/vehicle.h"

#include <algorithm>
#include <cmath>

namespace citybus {

namespace {
// Below this speed the car counts as standing, and may change direction.
constexpr float kStandstill = 0.5f;
// Share of the engine's torque that reaches the wheels.
constexpr float kDriveEfficiency = 0.9f;
// Where the engine's torque starts to fall, as a share of its highest turning speed.
constexpr float kTorquePeak = 0.6f;

// The shorter way round from one heading to another, signed: from 350 to 10, fmod(200, 360) - 180
// gives 20, not -340.
float deltaAngle(float from, float to) {
  return std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
}
}  // namespace

// ---- VehicleController --------------------------------------------------------------------

void VehicleController::drive(const DriveCommand& command) {
  command_ = command;
  driven_ = true;
}

void VehicleController::onEnable() {
  input_ = &engine().service<Input>();
  vertical_ = input_->axisHandle("Vertical");
  horizontal_ = input_->axisHandle("Horizontal");
  handbrake_ = input_->buttonHandle("Jump");
  gearUp_ = input_->buttonHandle("GearUp");
  gearDown_ = input_->buttonHandle("GearDown");
}

// No physics step follows to rewrite the wheels, so they are left braked here.
void VehicleController::onDisable() { holdStill(); }

void VehicleController::holdStill() {
  auto hold = [&](WheelCollider* w) {
    w->motorTorque = 0;
    w->brakeTorque = maxBrakeTorque;
  };
  for (auto& w : steeredWheels)
    if (w) hold(w.get());
  for (auto& w : drivenWheels)
    if (w) hold(w.get());
  braking_ = false;
  engineRpm_ = idleRpm;
}

// Needs this step's `speed_`. Throttle keeps the sign of the axis; a sign against the gear makes
// onPhysicsStep change direction or brake. `braking_` remembers that the current press began as a
// brake: down held from speed 5 still brakes at 0, and only letting go clears it so that the next
// press reverses.
DriveCommand VehicleController::commandFromInput() {
  DriveCommand c;
  float vertical = input_->axis(vertical_);
  c.steer = input_->axis(horizontal_);
  c.handbrake = input_->button(handbrake_);
  int direction = gear_ < 0 ? -1 : 1;
  float along = vertical * direction;
  if (along > 0) {
    c.throttle = vertical;
    braking_ = false;
  } else if (along < 0) {
    // Down held through a stop brakes on instead of reversing; up while reversing brakes and
    // then drives forward, held or pressed again, since forward is where a driver means to go.
    if (speed_ * direction > kStandstill || (braking_ && direction > 0)) {
      c.brake = -along;
      braking_ = true;
    } else {
      c.throttle = vertical;
    }
  } else {
    braking_ = false;
  }
  return c;
}

// Full torque up to the peak, then a straight fall towards half, and nothing from `maxRpm` on.
// With the defaults the peak is 1440, so 1920 rpm gives 750 of 1000.
float VehicleController::engineTorqueAt(float rpm) const {
  if (rpm >= maxRpm) return 0;
  float peak = kTorquePeak * maxRpm;
  if (rpm <= peak) return engineTorque;
  return engineTorque * (1.0f - 0.5f * (rpm - peak) / (maxRpm - peak));
}

void VehicleController::shift(int to) {
  gear_ = to;
  shiftLeft_ = shiftTime;
}

void VehicleController::updateGear(float wheelRpm, float dt) {
  shiftLeft_ = std::max(0.0f, shiftLeft_ - dt);
  if (gear_ < 0) return;
  int count = std::max(1, static_cast<int>(gearRatios.size()));
  // Keeps the index into `gearRatios` valid; with an empty list the gear stays 1 and the step uses
  // a ratio of 1.
  gear_ = std::clamp(gear_, 1, count);
  if (!semiAutomaticGearbox || shiftLeft_ > 0 || gearRatios.empty()) return;
  // The shift limits must lie further apart than the ratio steps, or the gearbox would hunt:
  // shifting up from first at 1800 rpm lands at about 1059 in second, above the 900 that shifts
  // down.
  float rpm = wheelRpm * gearRatios[gear_ - 1] * finalDrive;
  if (rpm > shiftUpRpm && gear_ < count)
    shift(gear_ + 1);
  else if (rpm < shiftDownRpm && gear_ > 1)
    shift(gear_ - 1);
}

// Button presses last one frame, which may hold no physics step, so they are read here.
void VehicleController::onFrame() {
  if (semiAutomaticGearbox || driven_ || !playerControl_ || gear_ < 0) return;
  int count = static_cast<int>(gearRatios.size());
  if (input_->buttonDown(gearUp_) && gear_ < count)
    shift(gear_ + 1);
  else if (input_->buttonDown(gearDown_) && gear_ > 1)
    shift(gear_ - 1);
}

void VehicleController::onPhysicsStep() {
  if (!body_) body_ = getComponent<RigidBody>();
  RigidBody* body = body_.get();
  if (!body) return;
  const float dt = clock().fixedDeltaTime();
  Vec3 velocity = body->velocity();
  // Set before the command is read, since commandFromInput chooses between braking and reversing
  // by it.
  speed_ = dot(velocity, transform().forward());
  body->addForce(velocity * (-airDrag * velocity.length()));
  if (!playerControl_) {
    holdStill();
    applied_ = {};
    return;
  }

  DriveCommand c = driven_ ? command_ : commandFromInput();
  int direction = gear_ < 0 ? -1 : 1;
  float throttle = std::clamp(c.throttle, -1.0f, 1.0f);
  float brake = std::clamp(c.brake, 0.0f, 1.0f);
  // Throttle against the current gear flips direction at a standstill, with no shift delay; while
  // moving, its strength becomes brake, so -0.8 in a forward gear brakes at 0.8 or more.
  if (throttle * direction < 0) {
    if (std::abs(speed_) < kStandstill) {
      direction = -direction;
      gear_ = direction;
      shiftLeft_ = 0;
    } else {
      brake = std::max(brake, -throttle * direction);
      throttle = 0;
    }
  }
  float power = std::abs(throttle);
  applied_ = {throttle, brake, std::clamp(c.steer, -1.0f, 1.0f), c.handbrake};

  float speedShare = std::clamp(std::abs(speed_) / std::max(topSpeed, 0.1f), 0.0f, 1.0f);
  // The limit narrows with speed: at 11 of 22 units per second it is 21.5 degrees. The wheels then
  // approach the wanted angle by at most `turn` per step.
  float limit = maxSteerAngle + (steerAngleAtTopSpeed - maxSteerAngle) * speedShare;
  float turn = steerRate * dt;
  steer_ += std::clamp(std::clamp(c.steer, -1.0f, 1.0f) * limit - steer_, -turn, turn);

  float wheelRpm = 0;
  int driven = 0;
  for (auto& w : drivenWheels)
    if (w) {
      wheelRpm += std::abs(w->rpm());
      ++driven;
    }
  if (driven) wheelRpm /= static_cast<float>(driven);
  // Runs before the ratio is read, so engine speed and torque belong to the gear just chosen.
  updateGear(wheelRpm, dt);
  float ratio = gear_ < 0 ? reverseRatio : gearRatios.empty() ? 1.0f : gearRatios[gear_ - 1];
  engineRpm_ = std::max(idleRpm, wheelRpm * ratio * finalDrive);
  // The governor eases the drive off over the last unit per second below the top speed.
  float top = direction > 0 ? topSpeed : reverseTopSpeed;
  float governor = std::clamp(top - speed_ * static_cast<float>(direction), 0.0f, 1.0f);
  float wheelTorque = 0;
  // No drive during a shift. In first gear, 1000 newton-metres at full throttle become 9792 at the
  // wheels, or 4896 each for two driven wheels.
  if (shiftLeft_ <= 0 && driven)
    wheelTorque = engineTorqueAt(engineRpm_) * power * governor * ratio * finalDrive *
                  kDriveEfficiency / static_cast<float>(driven);

  bool coasting = power == 0 && brake == 0;
  for (auto& w : steeredWheels)
    if (w) {
      w->steerAngle = steer_;
      w->motorTorque = 0;
      w->brakeTorque = brake * maxBrakeTorque;
    }
  // Must follow the steered loop: a wheel in both lists had its motor torque zeroed there and gets
  // its drive here. Brake torques combine by the largest, not the sum.
  for (auto& w : drivenWheels)
    if (w) {
      float torque = brake * maxBrakeTorque;
      if (c.handbrake) torque = std::max(torque, handbrakeTorque);
      if (coasting) torque = std::max(torque, engineBrakeTorque);
      w->motorTorque = wheelTorque * static_cast<float>(direction);
      w->brakeTorque = torque;
    }
}

// ---- VehicleCamera ------------------------------------------------------------------------

void VehicleCamera::setTarget(SceneObject* car) {
  target_ = car;
  // Forces a jump into place on the next chase frame, even for the same car.
  placedFor_ = nullptr;
}

void VehicleCamera::place(float yaw, float y) {
  Vec3 car = target_->transform().position();
  Vec3 back = Quat::euler(0, yaw, 0) * Vec3::forward() * distance;
  transform().setPosition({car.x - back.x, y, car.z - back.z});
  transform().lookAt(car + Vec3::up() * lookHeight);
}

void VehicleCamera::onLateFrame() {
  SceneObject* car = target_.get();
  if (!car) return;
  const Transform& t = car->transform();
  if (mode == Mode::Seat) {
    // Makes a return to chasing jump behind the car instead of swinging from an old yaw.
    placedFor_ = nullptr;
    transform().setPosition(t.transformPoint(seat));
    transform().setRotation(t.rotation());
    return;
  }
  float wantedYaw = t.rotation().yaw();
  float wantedHeight = t.position().y + height;
  if (placedFor_ != car) {
    placedFor_ = car;
    yaw_ = wantedYaw;
    height_ = wantedHeight;
  } else {
    float dt = clock().deltaTime();
    // The exponential makes the smoothing independent of frame rate: two half-length frames close
    // the same share of a fixed gap as one whole frame.
    yaw_ += deltaAngle(yaw_, wantedYaw) * (1.0f - std::exp(-rotationDamping * dt));
    height_ += (wantedHeight - height_) * (1.0f - std::exp(-heightDamping * dt));
    float lag = deltaAngle(yaw_, wantedYaw);
    if (maxLagAngle > 0 && std::abs(lag) > maxLagAngle)
      yaw_ = wantedYaw - std::copysign(maxLagAngle, lag);
  }
  place(yaw_, height_);
}

void SteeringWheel::onStart() {
  vehicle_ = vehicle ? vehicle : Ref<VehicleController>(object().getComponentInParent<VehicleController>());
  rest_ = transform().localRotation();
}

void SteeringWheel::onFrame() {
  if (!vehicle_) return;
  // Turned from the rest pose each frame, so error does not build up; 20 degrees of steering gives
  // -50 at the default ratio.
  transform().setLocalRotation(rest_ * Quat::angleAxis(-vehicle_->steerAngle() * ratio,
                                                       Vec3::forward()));
}

}  // namespace citybus
