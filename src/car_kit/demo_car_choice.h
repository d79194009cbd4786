#pragma once
// The demo scene's choice between the two variants of its car: the phone's (touches and tilt)
// when `phone` is set, else the desktop's (keyboard axes). The other car is hidden before it
// starts, and both cameras follow the chosen one.

#include <vector>

#include "car_kit/car_camera_script.h"
#include "car_kit/mouse_orbit_2.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace citybus {

class DemoCarChoice : public Component {
 public:
  bool phone = false;
  Ref<SceneObject> desktopCar;
  Ref<SceneObject> phoneCar;
  Ref<CarCameraScript> chaseCamera;
  Ref<MouseOrbit_2> orbitCamera;

  // The car that drives in this scene.
  SceneObject* car() const { return (phone ? phoneCar : desktopCar).get(); }
  // Drives the phone's car, or the desktop's.
  void Choose(bool usePhone);

  void onCreate() override;

  static void describe(TypeBuilder<DemoCarChoice>& t) {
    t.name("DemoCarChoice");
    t.field("phone", &DemoCarChoice::phone);
    t.field("desktopCar", &DemoCarChoice::desktopCar);
    t.field("phoneCar", &DemoCarChoice::phoneCar);
    t.field("chaseCamera", &DemoCarChoice::chaseCamera);
    t.field("orbitCamera", &DemoCarChoice::orbitCamera);
    t.op("Choose", &DemoCarChoice::Choose);
  }
};

// Switches between the scene's cameras with the C key, one shown at a time, the first at start.
class DemoCameraSwitch : public Component {
 public:
  std::vector<Ref<SceneObject>> cameras;

  // Shows the next camera of the list.
  void Next();

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<DemoCameraSwitch>& t) {
    t.name("DemoCameraSwitch");
    t.field("cameras", &DemoCameraSwitch::cameras);
    t.op("Next", &DemoCameraSwitch::Next);
  }

 private:
  void show(size_t index);

  // Run-time state, never read from a scene file.
  Input* input_ = nullptr;
  size_t current_ = 0;
};

}  // namespace citybus
