#pragma once
// The demo scene's choice between the two variants of its car: the phone's (touches and tilt)
// when `phone` is set, else the desktop's (keyboard axes). The other car is hidden before it
// starts, and the camera follows the chosen one.

#include "platform/scene.h"
#include "platform/vehicle.h"

namespace citybus {

class DemoCarChoice : public Component {
 public:
  bool phone = false;
  Ref<SceneObject> desktopCar;
  Ref<SceneObject> phoneCar;
  Ref<VehicleCamera> camera;

  // The car that drives in this scene.
  SceneObject* car() const { return (phone ? phoneCar : desktopCar).get(); }

  // Drives the phone's car, or the desktop's.
  void Choose(bool usePhone);

  void onCreate() override;

  static void describe(TypeBuilder<DemoCarChoice>& t);
};

}  // namespace citybus
