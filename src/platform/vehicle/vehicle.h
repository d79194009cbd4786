#pragma once
// The vehicle-physics package: the bus's `VehicleController`, a raycast vehicle on wheel
// colliders, and `VehicleCamera`, which chases a given car.
//
// The controller sits on the bus's root, next to its RigidBody, and drives the WheelColliders
// it is given. While it is switched off (the component disabled) or the player's control is
// taken away, the bus stands with its brakes on and ignores its driver.
//
// Driving comes from the input state (`engine.service<Input>()`) unless a driver program has
// taken over with `drive()`:
// - axis "Vertical": up drives in the current direction, down brakes; at a standstill a fresh
//   press down reverses, so holding the brake never turns into reversing by itself; up while
//   reversing brakes and, once the bus stands, drives forward, held or pressed again;
// - axis "Horizontal": steering, right positive;
// - button "Jump": the hand brake on the driven wheels;
// - buttons "GearUp" and "GearDown": the forward gears, unless the gearbox is semi-automatic.
//
// The handling a player meets with the catalogue's 12 m, 10 t bus on the flat street (the bus
// templates scale the brakes and the engine braking with each bus's mass; the content tests
// hold these figures):
// - letting go of the throttle at 40 km/h, engine braking and the tyres' rolling resistance
//   stop it within about 55 m;
// - the full brake stops it from 40 km/h within about 13 m;
// - full throttle takes it from 0 to 30 km/h in about 4.5 s;
// - at a standstill a fresh press pulls away at once, forwards or backwards, and up held
//   from reversing drives forward as soon as the bus stands.

#include <vector>

#include "platform/input.h"
#include "platform/physics.h"

namespace citybus {

// What a driver program asks of the car each step. `throttle` is signed: its sign is the wanted
// direction, which changes only at a standstill; asking the other way while moving brakes.
struct DriveCommand {
  float throttle = 0;  // -1 .. 1
  float brake = 0;     // 0 .. 1
  float steer = 0;     // -1 (left) .. 1 (right)
  bool handbrake = false;
};

class VehicleController : public Behaviour {
 public:
  // Wheels that steer, and wheels the engine drives (a wheel may be both). Every one brakes.
  std::vector<Ref<WheelCollider>> steeredWheels;
  std::vector<Ref<WheelCollider>> drivenWheels;

  float maxSteerAngle = 35;         // degrees, at a standstill
  float steerAngleAtTopSpeed = 8;   // degrees
  float steerRate = 70;             // degrees per second the front wheels turn
  float engineTorque = 1000;        // newton-metres, at the top of the engine's band
  float idleRpm = 700;
  float maxRpm = 2400;
  std::vector<float> gearRatios{3.4f, 2.0f, 1.4f, 1.0f, 0.75f};
  float reverseRatio = 3.4f;
  float finalDrive = 3.2f;
  float shiftUpRpm = 1800;
  float shiftDownRpm = 900;
  float shiftTime = 0.3f;           // seconds without drive while a gear changes
  float maxBrakeTorque = 6000;      // newton-metres per wheel
  float handbrakeTorque = 8000;     // newton-metres per driven wheel
  float engineBrakeTorque = 2400;   // newton-metres per driven wheel when coasting
  float airDrag = 4;                // newtons per (unit per second) squared
  float topSpeed = 22;              // units per second
  float reverseTopSpeed = 5;        // units per second
  // Changes the forward gears by itself.
  bool semiAutomaticGearbox = false;

  // Whether the player's input (or the driver program) drives the bus.
  bool playerControl() const { return playerControl_; }
  void setPlayerControl(bool on) { playerControl_ = on; }

  // A driver program takes over from the input state until `releaseDriver()`.
  void drive(const DriveCommand& command);
  void releaseDriver() { driven_ = false; }
  bool isDriverProgram() const { return driven_; }

  // What drove the wheels at the last physics step, from the input or the driver program:
  // throttle signed by the direction it drives, brake, steering; for read-outs and traces.
  const DriveCommand& lastCommand() const { return applied_; }

  // Speed along the bus's forward, units per second, negative when rolling back.
  float speed() const { return speed_; }
  // 1 .. n forward, -1 reverse.
  int gear() const { return gear_; }
  float engineRpm() const { return engineRpm_; }
  // The front wheels' steering angle, degrees, positive to the right.
  float steerAngle() const { return steer_; }

  void onEnable() override;
  void onDisable() override;
  void onFrame() override;
  void onPhysicsStep() override;

  static void describe(TypeBuilder<VehicleController>& t) {
    t.name("VehicleController");
    t.field("steeredWheels", &VehicleController::steeredWheels);
    t.field("drivenWheels", &VehicleController::drivenWheels);
    t.field("maxSteerAngle", &VehicleController::maxSteerAngle);
    t.field("steerAngleAtTopSpeed", &VehicleController::steerAngleAtTopSpeed);
    t.field("steerRate", &VehicleController::steerRate);
    t.field("engineTorque", &VehicleController::engineTorque);
    t.field("idleRpm", &VehicleController::idleRpm);
    t.field("maxRpm", &VehicleController::maxRpm);
    t.field("gearRatios", &VehicleController::gearRatios);
    t.field("reverseRatio", &VehicleController::reverseRatio);
    t.field("finalDrive", &VehicleController::finalDrive);
    t.field("shiftUpRpm", &VehicleController::shiftUpRpm);
    t.field("shiftDownRpm", &VehicleController::shiftDownRpm);
    t.field("shiftTime", &VehicleController::shiftTime);
    t.field("maxBrakeTorque", &VehicleController::maxBrakeTorque);
    t.field("handbrakeTorque", &VehicleController::handbrakeTorque);
    t.field("engineBrakeTorque", &VehicleController::engineBrakeTorque);
    t.field("airDrag", &VehicleController::airDrag);
    t.field("topSpeed", &VehicleController::topSpeed);
    t.field("reverseTopSpeed", &VehicleController::reverseTopSpeed);
    t.field("semiAutomaticGearbox", &VehicleController::semiAutomaticGearbox);
    t.field("playerControl", &VehicleController::playerControl_);
  }

 private:
  DriveCommand commandFromInput();
  void shift(int to);
  void updateGear(float wheelRpm, float dt);
  float engineTorqueAt(float rpm) const;
  void holdStill();

  bool playerControl_ = true;

  // Run-time state, never read from a scene file.
  bool driven_ = false;
  DriveCommand command_;
  DriveCommand applied_;
  Input* input_ = nullptr;
  // The input's axes and buttons, looked up once.
  Input::Handle vertical_ = 0, horizontal_ = 0, handbrake_ = 0, gearUp_ = 0, gearDown_ = 0;
  Ref<RigidBody> body_;
  int gear_ = 1;
  float shiftLeft_ = 0;
  float steer_ = 0;
  float speed_ = 0;
  float engineRpm_ = 0;
  bool braking_ = false;  // the input's down is held as a brake, not as a wish to reverse
};

// The steering wheel in the cab: turns about its own +Z (the column) by `ratio` times the
// front wheels' steering angle of `vehicle`, from the pose it had when it went live, clockwise
// as the driver sees it when the bus steers right.
class SteeringWheel : public Behaviour {
 public:
  Ref<VehicleController> vehicle;  // the nearest one on this object or above it when not set
  float ratio = 2.5f;  // little enough that the hands follow it round without letting go

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<SteeringWheel>& t) {
    t.name("SteeringWheel");
    t.field("vehicle", &SteeringWheel::vehicle);
    t.field("ratio", &SteeringWheel::ratio).within(-100, 100);
  }

 private:
  // Run-time state, never read from a scene file.
  Ref<VehicleController> vehicle_;
  Quat rest_;
};

// A camera on the car it is given. Chasing (the default), it stays `distance` behind the car
// and `height` above it, swings round after it with `rotationDamping` and follows its height
// with `heightDamping` (both per second), never falling more than `maxLagAngle` behind the
// car's turn (0: no limit), and looks at a point `lookHeight` above the car (high and close, it
// looks down at it). In the seat it sits at `seat` in the car's own axes and looks where the
// car goes. It jumps into place when it is first given a car.
class VehicleCamera : public Behaviour {
 public:
  enum class Mode { Chase, Seat };
  // Run-time state: the view, which the game switches while it runs.
  Mode mode = Mode::Chase;
  float distance = 14;
  float height = 5;
  float lookHeight = 1.5f;
  float rotationDamping = 3;
  float heightDamping = 2;
  float maxLagAngle = 0;  // degrees
  Vec3 seat;

  SceneObject* target() const { return target_.get(); }
  void setTarget(SceneObject* car);

  void onLateFrame() override;

  static void describe(TypeBuilder<VehicleCamera>& t) {
    t.name("VehicleCamera");
    t.field("target", &VehicleCamera::target_);
    t.field("distance", &VehicleCamera::distance);
    t.field("height", &VehicleCamera::height);
    t.field("lookHeight", &VehicleCamera::lookHeight);
    t.field("rotationDamping", &VehicleCamera::rotationDamping);
    t.field("heightDamping", &VehicleCamera::heightDamping);
    t.field("maxLagAngle", &VehicleCamera::maxLagAngle);
    t.field("seat", &VehicleCamera::seat);
  }

 private:
  void place(float yaw, float y);

  Ref<SceneObject> target_;

  // Run-time state, never read from a scene file.
  Ref<SceneObject> placedFor_;
  float yaw_ = 0;
  float height_ = 0;
};

}  // namespace citybus
