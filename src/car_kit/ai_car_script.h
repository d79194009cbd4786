#pragma once
// A computer-driven car of the kit, on its root beside the rigid body and the engine's audio
// source: it steers its front wheels toward the current waypoint of `pathGroup` and drives its
// rear wheels up to `topSpeed`, unless a brake zone has taken them over (`inSector`). Its brake
// light shows while a zone brakes it; its engine's pitch follows the gear.

#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class AICarScript : public Component {
 public:
  Vec3 centerOfMass;
  Ref<SceneObject> pathGroup;
  float maxSteer = 15;
  Ref<WheelCollider> wheelFL, wheelFR, wheelRL, wheelRR;
  int currentPathObj = 0;
  float distFromPath = 20;
  float maxTorque = 50;
  float topSpeed = 150;
  float decellarationSpeed = 10;
  Ref<Renderer> breakingMesh;
  Ref<Material> idleBreakLight, activeBreakLight;
  bool isControll = true;
  std::vector<int> gearRatio;

  // Run-time state, never read from a scene file.
  std::vector<Ref<SceneObject>> path;  // built at start from `pathGroup`
  float currentSpeed = 0;
  bool isBreaking = false;
  bool inSector = false;  // a brake zone holds the car

  // Sets the brake torque of both rear wheels.
  void brakeRear(float torque);
  // What `Move` does once it has read the speed: nothing while a zone brakes the car; above
  // the top speed no drive and the rear wheels braked, else full drive and no brake.
  void driveRearWheels();

  void onStart() override;
  void onFrame() override;

  void GetPath();
  void GetSteer();
  void Move();
  void BreakingEffect();
  void EngineSound();

  static void describe(TypeBuilder<AICarScript>& t) {
    t.name("AICarScript");
    t.field("centerOfMass", &AICarScript::centerOfMass);
    t.field("pathGroup", &AICarScript::pathGroup);
    t.field("maxSteer", &AICarScript::maxSteer).within(-90, 90);
    t.field("wheelFL", &AICarScript::wheelFL);
    t.field("wheelFR", &AICarScript::wheelFR);
    t.field("wheelRL", &AICarScript::wheelRL);
    t.field("wheelRR", &AICarScript::wheelRR);
    t.field("currentPathObj", &AICarScript::currentPathObj).within(0, 1e6);
    t.field("distFromPath", &AICarScript::distFromPath).within(0, 1e6);
    t.field("maxTorque", &AICarScript::maxTorque).within(-1e6, 1e6);
    t.field("topSpeed", &AICarScript::topSpeed).within(0, 1e4);
    t.field("decellarationSpeed", &AICarScript::decellarationSpeed).within(0, 1e6);
    t.field("breakingMesh", &AICarScript::breakingMesh);
    t.field("idleBreakLight", &AICarScript::idleBreakLight);
    t.field("activeBreakLight", &AICarScript::activeBreakLight);
    t.field("isControll", &AICarScript::isControll);
    t.field("gearRatio", &AICarScript::gearRatio).within(0, 1e4);
  }

 private:
  Ref<AudioSource> engine_;
};

}  // namespace citybus
