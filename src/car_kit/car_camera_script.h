#pragma once
// The kit's chase camera: it follows `car` from behind (from the front while the car reverses,
// when `rotate` is set), swinging round with `rotationDamping` and rising or falling with
// `heightDamping`, and widens its view with the car's speed, up to 120 degrees.

#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class CarCameraScript : public Component {
 public:
  static constexpr float kWidestView = 120;

  Ref<SceneObject> car;  // with a rigid body
  float distance = 6.4f;
  float height = 1.4f;
  float rotationDamping = 3;
  float heightDamping = 2;
  float zoomRacio = 0.5f;
  float DefaultFOV = 60;
  bool rotate = true;

  // Run-time state: the wanted angle, in y.
  Vec3 rotationVector;

  void onStart() override;
  void onPhysicsStep() override;
  void onLateFrame() override;

  static void describe(TypeBuilder<CarCameraScript>& t) {
    t.name("CarCameraScript");
    t.field("car", &CarCameraScript::car);
    t.field("distance", &CarCameraScript::distance).within(0, 1e4);
    t.field("height", &CarCameraScript::height).within(-1e4, 1e4);
    t.field("rotationDamping", &CarCameraScript::rotationDamping).within(0, 1e3);
    t.field("heightDamping", &CarCameraScript::heightDamping).within(0, 1e3);
    t.field("zoomRacio", &CarCameraScript::zoomRacio).within(-1e3, 1e3);
    t.field("DefaultFOV", &CarCameraScript::DefaultFOV).within(1, 179);
    t.field("rotate", &CarCameraScript::rotate);
  }

 private:
  Ref<Camera> camera_;
  Ref<RigidBody> body_;
  Ref<SceneObject> bodyOf_;  // the car the body was taken from
};

}  // namespace citybus
