#include "car_kit/ai_brake_sector.h"

#include "car_kit/ai_car_script.h"

namespace citybus {

namespace {
// The computer-driven car a collider belongs to: one tagged "AI" with the car on its root.
AICarScript* aiCar(Collider& other) {
  if (!other.object().compareTag("AI")) return nullptr;
  return other.object().root().getComponent<AICarScript>();
}
}  // namespace

void AIBrakeSector::onTriggerStay(Collider& other) {
  AICarScript* car = aiCar(other);
  if (!car) return;
  bool slow = car->currentSpeed < minCarSpeed;
  car->inSector = !slow;
  car->brakeRear(slow ? 0 : maxBreakTorque);
  car->isBreaking = true;
}

void AIBrakeSector::onTriggerExit(Collider& other) {
  AICarScript* car = aiCar(other);
  if (!car) return;
  car->inSector = false;
  car->brakeRear(0);
  car->isBreaking = false;
}

}  // namespace citybus
