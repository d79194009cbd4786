#include "vehicle_extras/destroy_timer_script.h"

#include "platform/clock.h"

namespace citybus {

void DestroyTimerScript::onFrame() {
  timer += clock().deltaTime();
  if (!(destroyAfter > timer) && !object().isDestroyed()) world().destroy(object());
}

void DestroyTimerScript::describe(TypeBuilder<DestroyTimerScript>& t) {
  t.name("DestroyTimerScript");
  t.field("destroyAfter", &DestroyTimerScript::destroyAfter).within(0, 1e6);
  t.field("timer", &DestroyTimerScript::timer).within(0, 1e6);
}

}  // namespace citybus
