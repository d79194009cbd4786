/*
 * Checks that street grids with impossible sizes are turned down both when read from a scene file
 * and when set in code. A bad file makes the city's load fail with a fault that names the field,
 * while LanePlanner answers a bad grid, or a position far off it, with no plan.
 */
#include <gtest/gtest.h>

#include "mission/lane_planner.h"
#include "mission/street_grid.h"
#include "platform/engine.h"
#include "support/content_dir.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// The load fault of a city whose street grid has one field set to `value`, or "" when it loads.
std::string loadGridWith(const std::string& field, const std::string& value) {
  // The value is pasted in without quotes, so it must itself be JSON, such as 200 or [1e20, 0, 0].
  // The grid sets just this one field.
  ContentDir content;
  content.scene("city", R"({"objects": [{"name": "Streets", "components": [
      {"type": "StreetGrid", )" + ("\"" + field + "\": " + value) + "}]}]}");
  return cityBuildFault(content);
}

TEST(StreetGridFile, SizesThatMakeNoSenseFailTheLoadNamingTheField) {
  struct Case {
    const char* field;
    const char* value;
  } cases[] = {
      {"columns", "1000000"}, {"rows", "1000000"},    {"columns", "0"},
      {"rows", "-4"},         {"blockSize", "-100"},  {"blockSize", "0"},
      {"blockSize", "1e308"}, {"laneOffset", "-1"},   {"roadWidth", "1e30"},
      {"origin", "[1e20, 0, 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    std::string error = loadGridWith(c.field, c.value);
    // The fault locates the field by its path in the JSON, for example
    // "city.json:/objects/0/components/0/rows: ".
    EXPECT_NE(error.find("city.json:/objects/0/components/0/" + std::string(c.field) + ": "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("must be within"), std::string::npos) << error;
  }
  EXPECT_EQ(loadGridWith("columns", "200"), "");
}

TEST(StreetGridPlanner, AGridSetOutsideItsRangesInCodeIsRefusedWithoutOverflow) {
  Engine engine;
  StreetGrid& grid = engine.world().create("Streets").addComponent<StreetGrid>();
  grid.columns = 1000000;
  grid.rows = 1000000;
  LanePlanner planner(grid);
  // A million columns by a million rows would be 10^12 crossings, far beyond a 32-bit int.
  EXPECT_FALSE(planner.plan({2.5f, 0, 10}, 0, {82.5f, 0, 250}, 0));

  grid.columns = grid.rows = 4;
  grid.blockSize = 80;
  // The planner built before the grid was corrected now finds a way, so it works from the grid's
  // present fields and not from those at its construction.
  ASSERT_TRUE(planner.plan({2.5f, 0, 10}, 0, {82.5f, 0, 150}, 0)) << "a sound grid plans";
  // A bus or stop far off the grid (or lost to a NaN) is off every road.
  EXPECT_FALSE(planner.plan({3e30f, 0, 10}, 0, {82.5f, 0, 150}, 0));
  EXPECT_FALSE(planner.plan({2.5f, 0, 10}, 0, {82.5f, 0, -3e30f}, 0));
  // Comparisons with NaN are false, so a range test that looks for values outside the limits would
  // let it through.
  EXPECT_FALSE(planner.plan({std::nanf(""), 0, 10}, 0, {82.5f, 0, 150}, 0));
}

}  // namespace
