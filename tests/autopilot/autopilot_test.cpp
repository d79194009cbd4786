#include <gtest/gtest.h>

#include "autopilot/autopilot.h"
#include "mission/lane_planner.h"
#include "mission/street_grid.h"
#include "mission/route_status.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "profile/database.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// A 4 x 4 grid of roads 80 apart from the origin; lanes 2.5 from the centre lines.
class Planner : public ::testing::Test {
 protected:
  Planner() {
    grid = &engine.world().create("Streets").addComponent<StreetGrid>();
    grid->blockSize = 80;
    grid->columns = 4;
    grid->rows = 4;
    grid->laneOffset = 2.5f;
  }
  // Whether a point lies on some lane, away from the crossings' turning arcs.
  bool onALane(Vec3 p) const {
    auto near = [](float v, float step, float offset) {
      float r = std::fmod(v - offset + 1000 * step, step);
      return std::min(r, step - r) < 0.01f;
    };
    return near(p.x, 80, 2.5f) || near(p.x, 80, -2.5f) || near(p.z, 80, 2.5f) ||
           near(p.z, 80, -2.5f);
  }

  Engine engine;
  StreetGrid* grid = nullptr;
};

TEST_F(Planner, AStopAheadOnTheSameLaneIsStraightOn) {
  LanePlanner planner(*grid);
  auto path = planner.plan({82.5f, 0, 10}, 0, {82.5f, 0, 50}, 0);
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->turnStarts.empty());
  EXPECT_NEAR(path->stopAt, 40, 1e-3);
}

TEST_F(Planner, AStopBehindIsReachedRoundTheBlockWithoutTurningBack) {
  LanePlanner planner(*grid);
  // Heading +Z on the lane of road x = 80; the stop is behind, on the same lane.
  auto path = planner.plan({82.5f, 0, 100}, 0, {82.5f, 0, 60}, 0);
  ASSERT_TRUE(path);
  EXPECT_EQ(path->turnStarts.size(), 4u);  // round one block
  for (size_t i = 1; i < path->points.size(); ++i) {
    Vec3 step = path->points[i] - path->points[i - 1];
    // Never back along the way it came.
    EXPECT_GT(dot(step.normalized(), (path->points[i - 1] - (i > 1 ? path->points[i - 2] : path->points[0])).normalized()), -0.5f);
  }
  Vec3 last = path->points[path->points.size() - 2];
  EXPECT_NEAR(distance(last, {82.5f, 0, 60}), 0, 1e-3);
}

TEST_F(Planner, TurnsOntoTheStopsRoadInItsDirection) {
  LanePlanner planner(*grid);
  // Heading +Z on road x = 0; the stop is on road z = 160 heading -X, at x = 120.
  auto path = planner.plan({2.5f, 0, 10}, 0, {120, 0, 162.5f}, 3);
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->turnStarts.empty());
  for (size_t i = 0; i < path->points.size(); ++i) {
    bool inTurn = false;
    for (float t : path->turnStarts)
      inTurn |= path->along[i] > t - 0.01f && path->along[i] < t + 16;
    if (!inTurn) {
      EXPECT_TRUE(onALane(path->points[i])) << i;
    }
  }
  EXPECT_EQ(headingOfYaw(270), 3);
}

TEST_F(Planner, NoWayFromALaneThatLeavesTheGrid) {
  LanePlanner planner(*grid);
  EXPECT_FALSE(planner.plan({2.5f, 0, 235}, 0, {2.5f, 0, 100}, 0));
}

// The autopilot drives the three-stop fixture route on real physics, through the player's
// inputs, and wins it.
TEST(Autopilot, WinsAStraightThreeStopRoute) {
  auto owned = gameEngineOn(CITYBUS_FIXTURE_DIR "/mission");
  Engine& engine = *owned;
  engine.service<KeyValueStore>().setString("LoadingLevel", "1");
  SceneObject& driver = engine.world().create("Autopilot");
  engine.world().keepAcrossLoads(driver);
  auto& pilot = driver.addComponent<Autopilot>();
  ASSERT_TRUE(engine.scenes().loadNow("Route"));
  int gold = Database::Instance().Gold();
  bool won = engine.runUntil([&] { return engine.clock().timeScale() == 0; }, 120, 0.02f);
  ASSERT_TRUE(won);
  std::optional<RouteStatus> route = CurrentRoute::of(engine).status();
  ASSERT_TRUE(route);
  EXPECT_EQ(route->outcome, RouteOutcome::Won);
  EXPECT_EQ(route->stopsDone, 3);
  EXPECT_EQ(route->stopsWanted, 3);
  EXPECT_EQ(Database::Instance().Gold(), gold + 500);
  EXPECT_GT(route->timeLeft, 0);
  EXPECT_TRUE(pilot.hasPlan());
}

}  // namespace
