/*
 * Tests a grid's fields against the limits in its class, both ends included.
 */
#include "mission/street_grid.h"

namespace citybus {

bool StreetGrid::sound() const {
  // A NaN fails both comparisons, so it counts as out of range.
  auto within = [](float x, float lo, float hi) { return x >= lo && x <= hi; };
  return within(origin.x, -kMaxOrigin, kMaxOrigin) && within(origin.z, -kMaxOrigin, kMaxOrigin) &&
         within(blockSize, 1, kMaxBlockSize) && columns >= 2 && columns <= kMaxRoads &&
         rows >= 2 && rows <= kMaxRoads && within(roadWidth, 0, kMaxRoadWidth) &&
         within(laneOffset, 0, kMaxRoadWidth);
}

}  // namespace citybus
