#pragma once
// Plans a bus's way along the lanes of a street grid to a stop: straight on along its lane to
// the next crossing, then crossing to crossing (turning only at crossings, never turning back)
// onto the stop's road in the stop's direction, and along that lane to the stop. The way is a
// polyline of lane points, with turns drawn as quarter circles.

#include <optional>
#include <vector>

#include "mission/street_grid.h"
#include "platform/math.h"

namespace citybus {

// 0: +Z, 1: +X, 2: -Z, 3: -X.
using Heading = int;

Vec3 headingForward(Heading h);
Vec3 headingRight(Heading h);
// The heading nearest to a yaw in degrees.
Heading headingOfYaw(float yawDegrees);

struct LanePath {
  std::vector<Vec3> points;
  std::vector<float> along;      // distance along the path at each point
  std::vector<float> turnStarts;  // distances along the path at which a turn begins
  float stopAt = 0;               // distance along the path of the stop itself
};

class LanePlanner {
 public:
  explicit LanePlanner(const StreetGrid& grid) : grid_(grid) {}

  // From a bus at `from` heading `heading` to a stop point on a lane heading `stopHeading`.
  // Nothing when the stop cannot be reached without turning back, or the grid is not sound.
  std::optional<LanePath> plan(Vec3 from, Heading heading, Vec3 stop, Heading stopHeading) const;

  // The lane point of the road through crossing (column, row) for a heading.
  Vec3 lanePoint(int column, int row, Heading h) const;

  static constexpr float kRightTurnRadius = 7;
  static constexpr float kLeftTurnRadius = 10;

 private:
  const StreetGrid& grid_;
};

}  // namespace citybus
