#include "mission/street_grid.h"

namespace citybus {

namespace {
constexpr float kMaxOrigin = 1e6f;
}

bool StreetGrid::sound() const {
  auto within = [](float x, float lo, float hi) { return x >= lo && x <= hi; };
  return within(origin.x, -kMaxOrigin, kMaxOrigin) && within(origin.z, -kMaxOrigin, kMaxOrigin) &&
         within(blockSize, 1, kMaxBlockSize) && columns >= 2 && columns <= kMaxRoads &&
         rows >= 2 && rows <= kMaxRoads && within(roadWidth, 0, kMaxRoadWidth) &&
         within(laneOffset, 0, kMaxRoadWidth);
}

void StreetGrid::describe(TypeBuilder<StreetGrid>& t) {
  t.name("StreetGrid");
  t.field("origin", &StreetGrid::origin).within(-kMaxOrigin, kMaxOrigin);
  t.field("blockSize", &StreetGrid::blockSize).within(1, kMaxBlockSize);
  t.field("columns", &StreetGrid::columns).within(2, kMaxRoads);
  t.field("rows", &StreetGrid::rows).within(2, kMaxRoads);
  t.field("roadWidth", &StreetGrid::roadWidth).within(0, kMaxRoadWidth);
  t.field("laneOffset", &StreetGrid::laneOffset).within(0, kMaxRoadWidth);
}

}  // namespace citybus
