// The set-ups of the city scenes: one for each mission and free map the catalogue plays there,
// routes whose stops lie on the street grid's lanes facing the traffic, time limits a careful
// driver can meet, and every set-up starting its route when the city is opened for it.

#include <map>
#include <set>

#include "content/content.h"
#include "mission/back_down_counter_script.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "platform/store.h"

namespace content {
namespace {

// A lower bound on a careful driver: 8 m/s all the way along the lanes and the 4-second boarding
// at each stop, without the turns, the braking and the pulling away.
constexpr float kCarefulSpeed = 8;
constexpr float kBoarding = 4;

TEST_F(Content, EachCitySetsUpExactlyTheMissionsAndFreeMapsOfTheCatalogue) {
  const auto choices = catalogueChoices();
  for (const std::string& city : cityScenes()) {
    SCOPED_TRACE(city);
    open(city);
    for (SceneObject* setup : setups()) {
      EXPECT_FALSE(setup->activeSelf()) << setup->name() << " must wait for the selector";
      bool useful = false;
      for (const Choice& c : choices) useful = useful || serves(*setup, c.id);
      EXPECT_TRUE(useful) << "set-up \"" << setup->name() << "\" serves nothing of the catalogue";
    }
    for (const Choice& c : choices) {
      int serving = 0;
      for (SceneObject* setup : setups()) serving += serves(*setup, c.id);
      EXPECT_EQ(serving, c.scene == city ? 1 : 0) << "set-ups serving \"" << c.id << "\"";
    }
  }
}

TEST_F(Content, TimeLimitsAndGainsGrowWithTheMissionNumber) {
  std::map<int, std::pair<float, int>> missions;
  for (const Choice& c : catalogueChoices()) {
    if (c.freeMap) continue;
    open(c.scene);
    StartPointScript* route = routeFor(c.id);
    ASSERT_NE(route, nullptr) << c.id;
    missions[c.number] = {route->time, route->gain};
  }
  for (int n = 2; n <= 30; ++n) {
    EXPECT_GT(missions[n].first, missions[n - 1].first) << "time limit of mission " << n;
    EXPECT_GT(missions[n].second, missions[n - 1].second) << "gain of mission " << n;
  }
}

class Route : public Content, public ::testing::WithParamInterface<Choice> {
 protected:
  struct Place {
    Vec3 position;
    Heading heading;
  };

  // The zone of a stop: on a lane between crossings, facing the traffic of that lane, with its
  // stop on the lane's right-hand kerb.
  std::optional<Place> checkStop(SceneObject& stop) {
    SCOPED_TRACE(stop.name());
    EXPECT_NE(stop.getComponent<BusStopScript>(), nullptr);
    auto* zone = stop.getComponentInChildren<BusStopAreaScript>(true);
    if (!zone) {
      ADD_FAILURE() << "no zone";
      return std::nullopt;
    }
    const StreetGrid& g = grid();
    Transform& t = zone->transform();
    auto heading = exactHeading(t.rotation().yaw() + 90);
    if (!heading) {
      ADD_FAILURE() << "zone yaw " << t.rotation().yaw() << " + 90 is no lane heading";
      return std::nullopt;
    }
    Vec3 at = t.position();
    auto fromCrossing = onLane(g, at, *heading);
    if (!fromCrossing) {
      ADD_FAILURE() << "zone at " << at.x << ", " << at.z << " is on no lane heading " << *heading;
      return std::nullopt;
    }
    EXPECT_GE(*fromCrossing, 20.0f) << "too near a crossing";

    Vec3 toStop = stop.transform().position() - at;
    EXPECT_GT(dot(toStop, headingRight(*heading)), g.roadWidth / 2 - g.laneOffset)
        << "the stop is not beyond the right-hand kerb";
    EXPECT_LT(std::abs(dot(toStop, headingForward(*heading))), 2.0f) << "the stop is not beside its zone";
    // The tolerance box is in world axes; it is narrow across the lane and longer along it.
    bool alongZ = *heading % 2 == 0;
    float across = alongZ ? zone->tolarance.x : zone->tolarance.y;
    float along = alongZ ? zone->tolarance.y : zone->tolarance.x;
    EXPECT_LT(across, along);
    EXPECT_LT(across, g.laneOffset + 0.01f) << "the box reaches into the other lane";
    return Place{at, *heading};
  }

  float laneLength(const Place& from, const Place& to) {
    LanePlanner planner(grid());
    auto way = planner.plan(from.position, from.heading, to.position, to.heading);
    if (!way) {
      ADD_FAILURE() << "no way along the lanes from " << from.position.x << ", "
                    << from.position.z << " to " << to.position.x << ", " << to.position.z;
      return 0;
    }
    return way->stopAt;
  }
};

TEST_P(Route, StopsLieOnTheLanesAndTheTimeSuitsACarefulDriver) {
  const Choice& c = GetParam();
  open(c.scene);
  StartPointScript* route = routeFor(c.id);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->isFreeMap, c.freeMap);
  size_t n = route->busStops.size();
  if (c.freeMap) {
    EXPECT_GE(n, 6u);
    EXPECT_GT(route->gain, 0);
  } else {
    EXPECT_GE(n, 3u);
    EXPECT_LE(n, 8u);
  }
  // A stop takes its position in the route as its id, so no stop may come twice.
  std::set<SceneObject*> distinct;
  for (const auto& s : route->busStops) distinct.insert(s.get());
  EXPECT_EQ(distinct.size(), n);
  EXPECT_EQ(distinct.count(nullptr), 0u);

  Transform& st = route->transform();
  auto startHeading = exactHeading(st.rotation().yaw());
  ASSERT_TRUE(startHeading) << "start yaw " << st.rotation().yaw();
  ASSERT_TRUE(onLane(grid(), st.position(), *startHeading)) << "the start is on no lane";
  Place start{st.position(), *startHeading};

  std::vector<Place> stops;
  for (const auto& s : route->busStops) {
    if (!s) continue;
    auto p = checkStop(*s);
    if (!p) return;
    stops.push_back(*p);
  }
  auto careful = [&](const Place& a, const Place& b) {
    return laneLength(a, b) / kCarefulSpeed + kBoarding;
  };
  if (!c.freeMap) {
    float need = careful(start, stops[0]);
    for (size_t i = 1; i < stops.size(); ++i) need += careful(stops[i - 1], stops[i]);
    // The limit's margin over the careful driver shrinks toward 1.4 at the last mission.
    EXPECT_GE(route->time, 1.4f * need);
    EXPECT_LE(route->time, 4.0f * need) << "a limit this loose asks nothing of the player";
  } else {
    EXPECT_GE(route->time, careful(start, stops[0]));
    float longest = 0;
    for (const Place& a : stops)
      for (const Place& b : stops)
        if (&a != &b) longest = std::max(longest, careful(a, b));
    EXPECT_GE(static_cast<float>(route->timeGain), longest) << "a hop can outlast the time added";
  }
}

INSTANTIATE_TEST_SUITE_P(Content, Route, ::testing::ValuesIn(catalogueChoices()), choiceName);

class SetUp : public Content, public ::testing::WithParamInterface<Choice> {};

TEST_P(SetUp, OpeningTheCityForItStartsItsRoute) {
  const Choice& c = GetParam();
  KeyValueStore& store = engine.service<KeyValueStore>();
  store.setInt("Mode", 2);
  store.setString("LoadingLevel", c.id);
  open(c.scene);
  engine.runFor(1.5f);

  StartPointScript* route = StartPointScript::sp();
  ASSERT_NE(route, nullptr) << "no route started";
  ASSERT_NE(route->object().parent(), nullptr);
  EXPECT_TRUE(serves(*route->object().parent(), c.id));
  ASSERT_TRUE(route->bus);
  EXPECT_LT(distance(route->bus->transform().position(), route->transform().position()), 1.0f)
      << "the bus left its start";
  ASSERT_FALSE(route->busStops.empty());
  auto* first = route->busStops[0]->getComponent<BusStopScript>();
  ASSERT_TRUE(first && first->area);
  EXPECT_FALSE(first->area->disabled) << "the first stop did not open";
  auto* counter = engine.world().findObjectOfType<BackDownCounterScript>();
  ASSERT_NE(counter, nullptr) << "no counter shows the time";
  EXPECT_EQ(counter->script.get(), route);
  EXPECT_EQ(faults(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Content, SetUp, ::testing::ValuesIn(catalogueChoices()), choiceName);

}  // namespace
}  // namespace content
