#pragma once
// Pins the driver's hands to the steering wheel: in every inverse-kinematics pass it gives the
// hand goals of the driver's animation controller full weight at the targets on the wheel, or
// lets the right hand (and the head's look-at) go while `ikActive` is off.

#include "platform/animation.h"
#include "platform/scene.h"

namespace citybus {

class Ik : public Component {
 public:
  bool ikActive = false;
  Ref<SceneObject> rightHandObj;  // optional
  Ref<SceneObject> lefHandObj;    // optional

  // Run-time state: the animation controller on the same object, taken at start.
  Ref<Animator> animator;

  void onStart() override;
  void onInverseKinematics() override;

  static void describe(TypeBuilder<Ik>& t) {
    t.name("Ik");
    t.field("ikActive", &Ik::ikActive);
    t.field("rightHandObj", &Ik::rightHandObj);
    t.field("lefHandObj", &Ik::lefHandObj);
  }
};

}  // namespace citybus
