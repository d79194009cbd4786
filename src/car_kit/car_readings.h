#pragma once
// What the kit's cars read off their wheels and gears: the speed read-out and the engine's
// pitch within the gear the speed is in.

#include <optional>
#include <vector>

#include "platform/physics.h"

namespace citybus {

// A read-out as the cars show it: the nearest whole number, halves to the even neighbour.
float speedReadout(float raw);
// A wheel's radius × 6 × rpm × 60 ÷ 1000, as a read-out.
float wheelSpeed(float radius, float rpm);
float wheelSpeed(const WheelCollider& wheel);

// The pitch for `speed` in a table of ascending gear limits: 1 at the bottom of the first gear
// whose limit exceeds the speed, rising to 2 at that limit. Nothing when the speed is not below
// any limit, or the gear has no width (two equal limits), so that the pitch stays as it was.
std::optional<float> gearPitch(const std::vector<int>& gearRatio, float speed);

}  // namespace citybus
