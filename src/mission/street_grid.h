#pragma once
// The road layout of a city scene, for the autopilot: a grid of straight two-lane roads.
// Roads along Z run at x = origin.x + i * blockSize (i from 0 to columns - 1); roads along X
// at z = origin.z + j * blockSize (j from 0 to rows - 1); each spans the whole grid.
// Traffic keeps right: a bus heading +Z drives at laneOffset to the +X side of the road's
// centre line, one heading +X at laneOffset to the -Z side.
//
// A scene file is held to the ranges below; a grid set up in code outside them is one the lane
// planner refuses (sound() is false) rather than overflowing its sums.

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

  static constexpr int kMaxRoads = 200;  // in each direction
  static constexpr float kMaxOrigin = 1e6f;
  static constexpr float kMaxBlockSize = 10000;
  static constexpr float kMaxRoadWidth = 100;

  // Whether every field is within its range.
  bool sound() const;

  Vec3 intersection(int column, int row) const {
    return origin + Vec3{column * blockSize, 0, row * blockSize};
  }

  static void describe(TypeBuilder<StreetGrid>& t) {
    t.name("StreetGrid");
    t.field("origin", &StreetGrid::origin).within(-kMaxOrigin, kMaxOrigin);
    t.field("blockSize", &StreetGrid::blockSize).within(1, kMaxBlockSize);
    t.field("columns", &StreetGrid::columns).within(2, kMaxRoads);
    t.field("rows", &StreetGrid::rows).within(2, kMaxRoads);
    t.field("roadWidth", &StreetGrid::roadWidth).within(0, kMaxRoadWidth);
    t.field("laneOffset", &StreetGrid::laneOffset).within(0, kMaxRoadWidth);
  }
};

}  // namespace citybus
