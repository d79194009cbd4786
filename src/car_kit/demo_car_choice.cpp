/*
 * Activates one of two cars and points both cameras at it; a separate component steps through a
 * list of cameras.
 */
#include "car_kit/demo_car_choice.h"

#include "platform/engine.h"

namespace citybus {

void DemoCarChoice::onCreate() { Choose(phone); }

void DemoCarChoice::Choose(bool usePhone) {
  phone = usePhone;
  if (desktopCar) desktopCar->setActive(!phone);
  if (phoneCar) phoneCar->setActive(phone);
  if (chaseCamera) chaseCamera->car = Ref<SceneObject>(car());
  if (orbitCamera) orbitCamera->target = Ref<SceneObject>(car());
}

void DemoCameraSwitch::onStart() {
  input_ = &engine().service<Input>();
  show(0);
}

void DemoCameraSwitch::onFrame() {
  if (input_->keyDown("c")) Next();
}

void DemoCameraSwitch::Next() {
  // With three cameras, (2 + 1) % 3 wraps from the last to the first; the check keeps an empty
  // list from a modulo by zero.
  if (!cameras.empty()) show((current_ + 1) % cameras.size());
}

void DemoCameraSwitch::show(size_t index) {
  current_ = index;
  for (size_t i = 0; i < cameras.size(); ++i)
    if (cameras[i]) cameras[i]->setActive(i == index);
}

}  // namespace citybus
