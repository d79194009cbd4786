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

void DemoCarChoice::describe(TypeBuilder<DemoCarChoice>& t) {
  t.name("DemoCarChoice");
  t.field("phone", &DemoCarChoice::phone);
  t.field("desktopCar", &DemoCarChoice::desktopCar);
  t.field("phoneCar", &DemoCarChoice::phoneCar);
  t.field("chaseCamera", &DemoCarChoice::chaseCamera);
  t.field("orbitCamera", &DemoCarChoice::orbitCamera);
  t.op("Choose", &DemoCarChoice::Choose);
}

void DemoCameraSwitch::onStart() {
  input_ = &engine().service<Input>();
  show(0);
}

void DemoCameraSwitch::onFrame() {
  if (input_->keyDown("c")) Next();
}

void DemoCameraSwitch::Next() {
  if (!cameras.empty()) show((current_ + 1) % cameras.size());
}

void DemoCameraSwitch::show(size_t index) {
  current_ = index;
  for (size_t i = 0; i < cameras.size(); ++i)
    if (cameras[i]) cameras[i]->setActive(i == index);
}

void DemoCameraSwitch::describe(TypeBuilder<DemoCameraSwitch>& t) {
  t.name("DemoCameraSwitch");
  t.field("cameras", &DemoCameraSwitch::cameras);
  t.op("Next", &DemoCameraSwitch::Next);
}

}  // namespace citybus
