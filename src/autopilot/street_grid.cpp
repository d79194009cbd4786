/*
 * Registers the grid's layout values by name, so that the type description can reach each of them
 * in a StreetGrid.
 */
#include "autopilot/street_grid.h"

namespace citybus {

void StreetGrid::describe(TypeBuilder<StreetGrid>& t) {
  t.name("StreetGrid");
  t.field("origin", &StreetGrid::origin);
  t.field("blockSize", &StreetGrid::blockSize);
  t.field("columns", &StreetGrid::columns);
  t.field("rows", &StreetGrid::rows);
  t.field("roadWidth", &StreetGrid::roadWidth);
  t.field("laneOffset", &StreetGrid::laneOffset);
}

}  // namespace citybus
