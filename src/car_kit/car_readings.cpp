/*
 * Turns a wheel's radius and rpm into a whole-number speed, and a speed into a pitch within its
 * gear, keeping no state between calls.
 */
#include "car_kit/car_readings.h"

#include <cmath>

namespace citybus {

// The default rounding mode is to the nearest, ties to even.
float speedReadout(float raw) { return std::nearbyint(raw); }

float wheelSpeed(float radius, float rpm) { return speedReadout(radius * 6 * rpm * 60 / 1000); }

float wheelSpeed(const WheelCollider& wheel) { return wheelSpeed(wheel.radius, wheel.rpm()); }

std::optional<float> gearPitch(const std::vector<int>& gearRatio, float speed) {
  for (size_t i = 0; i < gearRatio.size(); ++i) {
    // A NaN speed fails the comparison, so it skips each gear and ends in nullopt.
    if (!(static_cast<float>(gearRatio[i]) > speed)) continue;
    float lower = i == 0 ? 0.0f : static_cast<float>(gearRatio[i - 1]);
    float upper = static_cast<float>(gearRatio[i]);
    if (upper == lower) return std::nullopt;
    // With limits 20 and 50, a speed of 35 gives 1 + 15 / 30 = 1.5.
    return 1 + (speed - lower) / (upper - lower);
  }
  return std::nullopt;
}

}  // namespace citybus
