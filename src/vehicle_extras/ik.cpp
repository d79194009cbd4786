#include "vehicle_extras/ik.h"

namespace citybus {

namespace {
void pin(Animator& a, IkGoal goal, const SceneObject& target) {
  a.setIKPositionWeight(goal, 1);
  a.setIKRotationWeight(goal, 1);
  a.setIKPosition(goal, target.transform().position());
  a.setIKRotation(goal, target.transform().rotation());
}
}  // namespace

void Ik::onStart() { animator = Ref<Animator>(getComponent<Animator>()); }

void Ik::onInverseKinematics() {
  if (!animator) return;
  Animator& a = *animator;
  if (ikActive) {
    if (rightHandObj) pin(a, IkGoal::RightHand, *rightHandObj);
    if (lefHandObj) pin(a, IkGoal::LeftHand, *lefHandObj);
    return;
  }
  // The left hand is left as it was: only the right hand and the look-at are let go.
  a.setIKPositionWeight(IkGoal::RightHand, 0);
  a.setIKRotationWeight(IkGoal::RightHand, 0);
  a.setLookAtWeight(0);
}

}  // namespace citybus
