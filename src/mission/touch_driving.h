#pragma once
// The touch controls of a city's interface: a left and a right button that steer, and a brake
// and a throttle pedal. A finger on one (or the mouse, which is touch 0) writes the same input
// axes as the keyboard, on top of what the keyboard gives, so the bus drives as with W, S, A
// and D. They show only on a touch screen (or once a finger has touched the screen), so that
// a desktop's keyboard driver sees the road there instead.

#include <optional>

#include "platform/input.h"
#include "platform/scene.h"

namespace citybus {

class Interface;

class TouchDriving : public Component {
 public:
  Ref<SceneObject> left;
  Ref<SceneObject> right;
  Ref<SceneObject> brake;
  Ref<SceneObject> throttle;

  // Before the bus's controller reads the input at the step, as the keyboard's is.
  void onPhysicsStep() override;

  static void describe(TypeBuilder<TouchDriving>& t) {
    t.name("TouchDriving");
    t.field("left", &TouchDriving::left);
    t.field("right", &TouchDriving::right);
    t.field("brake", &TouchDriving::brake);
    t.field("throttle", &TouchDriving::throttle);
  }

 private:
  // Adds a control's share to an axis, keeping what the keyboard wrote for it apart from what
  // was added the step before.
  void write(Input::Handle axis, float touch, float& base, float& written);
  // Shows or hides the four controls as the screen takes fingers or not.
  void showControls(bool on);

  // Run-time state, never read from a scene file.
  Input* input_ = nullptr;
  Interface* interface_ = nullptr;
  Input::Handle vertical_ = 0, horizontal_ = 0;
  float verticalBase_ = 0, verticalWritten_ = 0, horizontalBase_ = 0, horizontalWritten_ = 0;
  std::optional<bool> shown_;
};

}  // namespace citybus
