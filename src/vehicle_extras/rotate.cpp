/*
 * Adds to the yaw kept in angle and writes all three angles each frame.
 */
#include "vehicle_extras/rotate.h"

#include "platform/clock.h"

namespace citybus {

void Rotate::onStart() { angle = transform().eulerAngles(); }

void Rotate::onFrame() {
  angle.y += kDegreesPerSecond * clock().deltaTime();
  transform().setEulerAngles(angle);
}

}  // namespace citybus
