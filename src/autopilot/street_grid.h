#pragma once
// The road layout of a city scene, for the autopilot: a grid of straight two-lane roads.
// Roads along Z run at x = origin.x + i * blockSize (i from 0 to columns - 1); roads along X
// at z = origin.z + j * blockSize (j from 0 to rows - 1); each spans the whole grid.
// Traffic keeps right: a bus heading +Z drives at laneOffset to the +X side of the road's
// centre line, one heading +X at laneOffset to the -Z side.

#include "platform/scene.h"

namespace citybus {

class StreetGrid : public Component {
 public:
  Vec3 origin;
  float blockSize = 80;
  int columns = 4;
  int rows = 4;
  float roadWidth = 10;
  float laneOffset = 2.5f;

  Vec3 intersection(int column, int row) const {
    return origin + Vec3{column * blockSize, 0, row * blockSize};
  }

  static void describe(TypeBuilder<StreetGrid>& t);
};

}  // namespace citybus
