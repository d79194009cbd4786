/*
 * Writes the route's remaining time into the text on its own object. The start looks both up once;
 * each update then books the next, so the first figure comes a second after the start.
 */
#include "mission/back_down_counter_script.h"

#include <string>

#include "mission/start_point_script.h"
#include "platform/engine.h"

namespace citybus {

void BackDownCounterScript::onStart() {
  comp = Ref<Text>(getComponent<Text>());
  if (startPoint) script = Ref<StartPointScript>(startPoint->getComponent<StartPointScript>());
  engine().invoke(*this, "UpdateCounter", 1.0f);
}

std::string BackDownCounterScript::Format(float remainingSeconds) {
  int r = static_cast<int>(remainingSeconds);
  return std::to_string(r / 60) + ":" + std::to_string(r % 60);
}

void BackDownCounterScript::UpdateCounter() {
  if (comp && script) comp->text = Format(script->getRemainingTime());
  // Booked outside the check, so a missing text or route does not end the chain.
  engine().invoke(*this, "UpdateCounter", 1.0f);
}

}  // namespace citybus
