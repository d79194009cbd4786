#include "car_kit/demo_car_choice.h"

namespace citybus {

void DemoCarChoice::onCreate() { Choose(phone); }

void DemoCarChoice::Choose(bool usePhone) {
  phone = usePhone;
  if (desktopCar) desktopCar->setActive(!phone);
  if (phoneCar) phoneCar->setActive(phone);
  if (camera) camera->setTarget(car());
}

void DemoCarChoice::describe(TypeBuilder<DemoCarChoice>& t) {
  t.name("DemoCarChoice");
  t.field("phone", &DemoCarChoice::phone);
  t.field("desktopCar", &DemoCarChoice::desktopCar);
  t.field("phoneCar", &DemoCarChoice::phoneCar);
  t.field("camera", &DemoCarChoice::camera);
  t.op("Choose", &DemoCarChoice::Choose);
}

}  // namespace citybus
