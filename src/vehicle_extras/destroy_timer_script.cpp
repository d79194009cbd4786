/*
 * Adds up frame time and destroys the object when the sum reaches destroyAfter.
 */
#include "vehicle_extras/destroy_timer_script.h"

#include "platform/clock.h"

namespace citybus {

void DestroyTimerScript::onFrame() {
  timer += clock().deltaTime();
  if (!(destroyAfter > timer) && !object().isDestroyed()) world().destroy(object());
}

}  // namespace citybus
