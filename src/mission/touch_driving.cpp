/*
 * Each physics step sums the fingers on the four controls into a steer and a pedal value, then
 * lays these over the input axes.
 */
#include "mission/touch_driving.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/ui.h"

namespace citybus {

void TouchDriving::write(Input::Handle axis, float touch, float& base, float& written) {
  float now = input_->axis(axis);
  // A value other than the one written last is the keyboard's (or a script's) for this frame.
  if (now != written) base = now;
  // With no key held, a finger on the throttle writes 0 + 1 = 1. The next step reads that 1 back
  // and leaves the base at 0, so lifting the finger returns the axis to 0.
  written = std::clamp(base + touch, -1.0f, 1.0f);
  if (written != now) input_->setAxis(axis, written);
}

void TouchDriving::showControls(bool on) {
  // An unset shown_ equals neither true nor false, so the first call sets the controls either way.
  if (shown_ == on) return;
  shown_ = on;
  for (const Ref<SceneObject>* control : {&left, &right, &brake, &throttle})
    if (*control) (*control)->setActive(on);
}

void TouchDriving::onPhysicsStep() {
  if (!input_) {
    input_ = &engine().service<Input>();
    interface_ = &engine().service<Interface>();
    vertical_ = input_->axisHandle("Vertical");
    horizontal_ = input_->axisHandle("Horizontal");
  }
  showControls(input_->touchScreen());
  float steer = 0, pedal = 0;
  for (const Touch& t : input_->touches()) {
    if (t.phase == Touch::Phase::Ended) continue;
    const PlacedElement* under = interface_->hit(t.x, t.y);
    SceneObject* o = under ? under->object.get() : nullptr;
    if (!o) continue;
    if (o == left.get()) steer -= 1;
    else if (o == right.get()) steer += 1;
    else if (o == brake.get()) pedal -= 1;
    else if (o == throttle.get()) pedal += 1;
  }
  write(vertical_, pedal, verticalBase_, verticalWritten_);
  write(horizontal_, steer, horizontalBase_, horizontalWritten_);
}

}  // namespace citybus
