#pragma once
// The kit's orbit camera: circles `target` at `distance`, turned by the mouse ("Mouse X" turns
// it round, "Mouse Y" up and down), its pitch held between `yMinLimit` and `yMaxLimit`.

#include "platform/input.h"
#include "platform/scene.h"

namespace citybus {

class MouseOrbit_2 : public Component {
 public:
  Ref<SceneObject> target;
  float distance = 10;
  float xSpeed = 250;
  float ySpeed = 120;
  int yMinLimit = -20;
  int yMaxLimit = 80;

  // Run-time state, never read from a scene file.
  float x = 0;  // yaw, degrees; taken at start
  float y = 0;  // pitch, degrees; taken at start

  void onStart() override;
  void onLateFrame() override;

  static void describe(TypeBuilder<MouseOrbit_2>& t) {
    t.name("MouseOrbit_2");
    t.field("target", &MouseOrbit_2::target);
    t.field("distance", &MouseOrbit_2::distance).within(0, 1e4);
    t.field("xSpeed", &MouseOrbit_2::xSpeed).within(-1e4, 1e4);
    t.field("ySpeed", &MouseOrbit_2::ySpeed).within(-1e4, 1e4);
    t.field("yMinLimit", &MouseOrbit_2::yMinLimit).within(-360, 360);
    t.field("yMaxLimit", &MouseOrbit_2::yMaxLimit).within(-360, 360);
  }

 private:
  Input* input_ = nullptr;
  Input::Handle mouseX_ = 0, mouseY_ = 0;
};

}  // namespace citybus
