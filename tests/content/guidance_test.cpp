// The way to a stop along the roads, as the mission plans it for the arrow, the read-out and
// the map: from every spawn point of each city to each of its stops it keeps to the roads and
// ends on the stop's zone, and the arrow points along it.

#include <algorithm>
#include <cmath>

#include "content/content.h"
#include "mission/bus_stop_area_script.h"
#include "mission/route_guide.h"

namespace content {
namespace {

class Guidance : public Content, public ::testing::WithParamInterface<std::string> {
 protected:
  // How far p lies from the nearest road's centre line.
  float offRoadCentre(const StreetGrid& g, Vec3 p) {
    float least = 1e9f;
    for (int c = 0; c < g.columns; ++c) least = std::min(least, std::abs(p.x - g.intersection(c, 0).x));
    for (int r = 0; r < g.rows; ++r) least = std::min(least, std::abs(p.z - g.intersection(0, r).z));
    return least;
  }
};

TEST_P(Guidance, TheWayFromEachSpawnPointKeepsToTheRoadsAndEndsAtTheStop) {
  engine.service<KeyValueStore>().setInt("Mode", 0);
  open(GetParam());
  const StreetGrid& g = grid();
  std::vector<BusStopAreaScript*> zones = engine.world().findObjectsOfType<BusStopAreaScript>(true);
  ASSERT_GE(zones.size(), 10u);
  SceneObject& bus = engine.world().create("Bus");
  int ways = 0;
  for (const auto& spawn : selector().spawnPoint) {
    for (size_t z = 0; z < zones.size(); z += 3) {
      SCOPED_TRACE(spawn->name() + " to " + zones[z]->object().parent()->name());
      bus.transform().setPosition(spawn->transform().position());
      bus.transform().setRotation(spawn->transform().rotation());
      RouteGuide guide;
      guide.update(g, bus.transform(), &zones[z]->object());
      ASSERT_TRUE(guide.path());
      ++ways;
      const LanePath& way = *guide.path();
      Vec3 stop = zones[z]->transform().position();
      EXPECT_LT(distance(way.points.front(), bus.transform().position()), 1.0f);
      auto at = std::lower_bound(way.along.begin(), way.along.end(), way.stopAt);
      ASSERT_NE(at, way.along.end());
      EXPECT_LT(distance(way.points[at - way.along.begin()], stop), 0.5f);
      for (Vec3 p : way.points) EXPECT_LE(offRoadCentre(g, p), g.roadWidth / 2) << p.x << ", " << p.z;
      // Along the roads is never shorter than the straight line, and the guide counts it.
      Vec3 straight = stop - bus.transform().position();
      straight.y = 0;
      EXPECT_GE(guide.distanceToStop(), straight.length() - 0.5f);
      EXPECT_NEAR(guide.distanceToStop(), way.stopAt, 0.5f);
      Vec3 ahead = guide.pointAhead(20);
      EXPECT_LE(offRoadCentre(g, ahead), g.roadWidth / 2);
      EXPECT_LE(distance(ahead, bus.transform().position()), 20.01f);
    }
  }
  EXPECT_GE(ways, 12);
}

// A bus standing across its road (after a spin, say) is guided along that road: the way's
// first stretch does not cut across a block to a parallel road, and no stretch leaves the roads.
TEST_P(Guidance, ABusAcrossItsRoadIsGuidedAlongIt) {
  engine.service<KeyValueStore>().setInt("Mode", 0);
  open(GetParam());
  const StreetGrid& g = grid();
  std::vector<BusStopAreaScript*> zones = engine.world().findObjectsOfType<BusStopAreaScript>(true);
  ASSERT_FALSE(zones.empty());
  SceneObject& bus = engine.world().create("Bus");
  for (const auto& spawn : selector().spawnPoint) {
    for (float turn : {90.0f, -90.0f}) {
      SCOPED_TRACE(spawn->name() + " turned " + std::to_string(turn));
      bus.transform().setPosition(spawn->transform().position());
      bus.transform().setRotation(spawn->transform().rotation() * Quat::euler(0, turn, 0));
      RouteGuide guide;
      guide.update(g, bus.transform(), &zones.front()->object());
      ASSERT_TRUE(guide.path());
      const std::vector<Vec3>& p = guide.path()->points;
      for (size_t i = 0; i + 1 < p.size(); ++i)
        EXPECT_LE(offRoadCentre(g, lerp(p[i], p[i + 1], 0.5f)), g.roadWidth / 2)
            << "stretch " << i << " from " << p[i].x << ", " << p[i].z;
    }
  }
}

// The arrow points along the way, round the next turn, rather than at the stop.
TEST_P(Guidance, TheArrowPointsAlongTheWay) {
  std::string id;
  for (const Choice& c : catalogueChoices())
    if (c.scene == GetParam() && !c.freeMap) {
      id = c.id;
      break;
    }
  StartPointScript& route = play(id, GetParam());
  SceneObject* arrow = route.arrow.get();
  ASSERT_NE(arrow, nullptr);
  engine.runFor(0.1f);
  ASSERT_TRUE(route.guide().path());
  ASSERT_TRUE(arrow->activeInHierarchy());
  Vec3 aim = route.guide().pointAhead(StartPointScript::kArrowAhead) - arrow->transform().position();
  Vec3 forward = arrow->transform().forward();
  EXPECT_GT(dot(forward, aim) / aim.length(), 0.999f);
  EXPECT_GT(route.guide().distanceToStop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Content, Guidance, ::testing::ValuesIn(cityScenes()),
                         [](const auto& info) {
                           std::string n = info.param;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

}  // namespace
}  // namespace content
