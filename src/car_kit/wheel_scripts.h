#pragma once
// The kit's wheels, one component on each wheel collider's object: it drives the collider
// (torque, steering, brakes, the friction stiffness while reversing or braking) and moves the
// visible wheel. `WheelScriptAndroid` is the phone's (touches give the throttle and the brake,
// the accelerometer steers); `WheelScriptPC` the desktop's (the "Vertical" and "Horizontal"
// axes, and engine braking while no throttle is held). Both find the car's `CarControleScript`
// on the root; without one a wheel does nothing.

#include "car_kit/car_controle_script.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/scene.h"

namespace citybus {

// A wheel's role on its car.
enum WheelRole { Steer = 0, SteerAndMotor = 1, Motor = 2, JustAWheel = 3 };

class WheelScript : public Component {
 public:
  int typeOfWheel = Steer;  // a WheelRole
  bool handBreakable = false;
  bool invertSteer = false;
  Ref<SceneObject> wheelTransform;

  // Run-time state, never read from a scene file.
  float speedFactor = 0;
  Ref<WheelCollider> wheelCollider;  // on the same object, taken at start
  Ref<CarControleScript> carScript;  // on the root, taken at start
  float myForwardFriction = 1;
  float mySidewayFriction = 1;
  float slipForwardFriction = 0.05f;
  float slipSidewayFriction = 0.085f;

  void onStart() override;
  void onFrame() override;
  void onPhysicsStep() override;

  void SetValues();
  void WheelPosition();
  void ReverseSlip();
  void TorqueControle();
  void SteerControle();
  void HandBrake();

 protected:
  // The fields every variant shares; each variant's describe() adds its own.
  template <class T>
  static void describeWheel(TypeBuilder<T>& t) {
    t.field("typeOfWheel", &WheelScript::typeOfWheel).within(Steer, JustAWheel);
    t.field("handBreakable", &WheelScript::handBreakable);
    t.field("invertSteer", &WheelScript::invertSteer);
    t.field("wheelTransform", &WheelScript::wheelTransform);
  }

  // What the variant reads: the share of the car's torque asked, the steering input (-1..1),
  // the touches before the wheel moves, and the brake when no throttle is held.
  virtual float throttle() const = 0;
  virtual float steerInput() const = 0;
  virtual void touchInput() {}
  virtual void Decellaration() {}
  Input& input() const { return *input_; }

 private:
  WheelRole role() const { return static_cast<WheelRole>(typeOfWheel); }
  // The stiffness of the front or rear wheels: a wheel steered without a motor always counts as
  // front, one driven without steering as rear, one that does both only while not braking.
  void applyFront(float forward, float sideways);
  void applyRear(float forward, float sideways);
  void applyStiffness(float forward, float sideways);

  Input* input_ = nullptr;
  Ref<RigidBody> body_;
};

class WheelScriptAndroid : public WheelScript {
 public:
  using wheelTypes = WheelRole;
  // The throttle factor: 0.7 forward, -0.7 reverse.
  float acceleration = 0.7f;

  static void describe(TypeBuilder<WheelScriptAndroid>& t) {
    t.name("WheelScriptAndroid");
    describeWheel(t);
    t.field("acceleration", &WheelScriptAndroid::acceleration).within(-1, 1);
  }

 protected:
  // Two fingers brake a moving car and reverse a stopped one; no finger drives forward.
  void touchInput() override;
  float throttle() const override { return acceleration; }
  float steerInput() const override { return input().acceleration().x; }
};

class WheelScriptPC : public WheelScript {
 public:
  using wheelType = WheelRole;

  void onStart() override;

  static void describe(TypeBuilder<WheelScriptPC>& t) {
    t.name("WheelScriptPC");
    describeWheel(t);
  }

 protected:
  float throttle() const override { return input().axis(vertical_); }
  float steerInput() const override { return input().axis(horizontal_); }
  // Brakes while no throttle is held (the "Vertical" axis at rest).
  void Decellaration() override;

 private:
  Input::Handle vertical_ = 0, horizontal_ = 0;  // run-time state: the axes, looked up once
};

}  // namespace citybus
