#pragma once
// The kit's player car, on its root beside the rigid body and the engine's audio source: the
// speed read-out from `dataWheel`, the back lights, the engine's pitch by gear, the brake
// request that the wheels read (the "Jump" button each physics step; touches and the brake
// button may set it again later in the frame), a collision sound at every contact point and
// the speedometer drawn in the overlay.

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class CarControleScript : public Component {
 public:
  Vec3 centerOfMass;
  Ref<WheelCollider> dataWheel;
  float lowestSteerAtSpeed = 50;
  float lowSpeedSteerAngel = 10;
  float highSpeedSteerAngel = 1;
  float decellarationSpeed = 30;
  float maxTorque = 50;
  float topSpeed = 150;
  float maxReverseSpeed = 50;
  Ref<SceneObject> backLightObject;
  Ref<Material> idleLightMaterial;
  Ref<Material> brakeLightMaterial;
  Ref<Material> reverseLightMaterial;
  float maxBrakeTorque = 100;
  std::string speedOMeterDial;     // picture names in the content
  std::string speedOMeterPointer;
  std::vector<int> gearRatio;
  std::string collisionSound;      // template spawned at each contact point
  int minAnglePointer = -90;
  int maxAnglePointer = 180;

  // Run-time state, never read from a scene file.
  float currentSpeed = 0;
  bool braked = false;

  // The engine's audio source on the same object, found at start.
  AudioSource* engineSound() const { return engine_.get(); }
  // The pointer's angle on the dial for the current speed, degrees.
  float pointerAngle() const;
  // Shows one of the back-light materials on the back-light mesh.
  void showBackLight(Material* look);

  void onStart() override;
  void onFrame() override;
  void onCollision(const Collision& collision) override;
  void onOverlay() override;

  void BackLight();
  void EngineSound();
  void CalculateSpeed();
  void HandBrake();

  static void describe(TypeBuilder<CarControleScript>& t) {
    t.name("CarControleScript");
    t.field("centerOfMass", &CarControleScript::centerOfMass);
    t.field("dataWheel", &CarControleScript::dataWheel);
    t.field("lowestSteerAtSpeed", &CarControleScript::lowestSteerAtSpeed).within(0, 1e4);
    t.field("lowSpeedSteerAngel", &CarControleScript::lowSpeedSteerAngel).within(-90, 90);
    t.field("highSpeedSteerAngel", &CarControleScript::highSpeedSteerAngel).within(-90, 90);
    t.field("decellarationSpeed", &CarControleScript::decellarationSpeed).within(0, 1e6);
    t.field("maxTorque", &CarControleScript::maxTorque).within(-1e6, 1e6);
    t.field("topSpeed", &CarControleScript::topSpeed).within(0, 1e4);
    t.field("maxReverseSpeed", &CarControleScript::maxReverseSpeed).within(0, 1e4);
    t.field("backLightObject", &CarControleScript::backLightObject);
    t.field("idleLightMaterial", &CarControleScript::idleLightMaterial);
    t.field("brakeLightMaterial", &CarControleScript::brakeLightMaterial);
    t.field("reverseLightMaterial", &CarControleScript::reverseLightMaterial);
    t.field("maxBrakeTorque", &CarControleScript::maxBrakeTorque).within(0, 1e6);
    t.field("speedOMeterDial", &CarControleScript::speedOMeterDial);
    t.field("speedOMeterPointer", &CarControleScript::speedOMeterPointer);
    t.field("gearRatio", &CarControleScript::gearRatio).within(0, 1e4);
    t.field("collisionSound", &CarControleScript::collisionSound);
    t.field("minAnglePointer", &CarControleScript::minAnglePointer).within(-720, 720);
    t.field("maxAnglePointer", &CarControleScript::maxAnglePointer).within(-720, 720);
  }

 private:
  Input* input_ = nullptr;
  Overlay* overlay_ = nullptr;
  Input::Handle vertical_ = 0, jump_ = 0;
  Ref<AudioSource> engine_;
  Ref<Renderer> backLight_;
  Ref<RigidBody> body_;
};

}  // namespace citybus
