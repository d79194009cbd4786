// Driving a mission in the window by the keys a player presses (real X key events, frame by
// frame at the fixed frame time, so that a run does not depend on the machine's speed).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>
#include <set>
#include <string>

#include "frontend/game_window.h"
#include "frontend/key_plan.h"
#include "mission/route_status.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

using namespace citybus;

namespace {

class MissionKeys : public GameWindow {
 protected:
  void TearDown() override {
    if (front) hold({});
  }

  // Mission 1 opened through the menu's buttons, until its first stop is asked for; the
  // window has the keyboard's focus.
  bool startMissionOne() {
    engine = gameEngineOn(content.path());
    front = open(*engine, kToTheMainScreen + "4 click Canvas/MainScreen/Missions\n"
                                             "5 click Canvas/LevelMenu/Missions/1\n");
    if (!front || !engine->scenes().loadNow("0-Menu")) return false;
    CurrentRoute& routes = CurrentRoute::of(*engine);
    if (!runUntil([&] { return routes.status() && routes.status()->zone; }, 60)) return false;
    press("");
    return true;
  }

  SceneObject& bus() { return *CurrentRoute::of(*engine).status()->bus; }
  float speed() { return bus().getComponent<VehicleController>()->speed(); }

  // Holds exactly `keys` from now on (xdotool's names), pressing and letting go through X.
  void hold(const std::set<std::string>& keys) {
    std::string command;
    for (const std::string& k : held_)
      if (!keys.count(k)) command += " keyup " + k;
    for (const std::string& k : keys)
      if (!held_.count(k)) command += " keydown " + k;
    held_ = keys;
    // The window has had the focus since the mission started.
    if (!command.empty()) ASSERT_EQ(std::system(("xdotool" + command).c_str()), 0) << command;
  }

  // Holds `keys` until `done` holds, for at most `seconds`; whether it did.
  bool holdUntil(const std::set<std::string>& keys, const std::function<bool()>& done,
                 float seconds) {
    hold(keys);
    return runUntil(done, seconds);
  }

  // The bus's heading in degrees, 0 along +Z, 90 along +X.
  float heading() { return wrapDegrees(bus().transform().rotation().yaw()); }
  // What the read-out shows: the distance in metres, and whether a cue is up.
  int distanceShown() {
    return std::stoi(engine->world().find(kHud + "Route/Distance")->getComponent<Text>()->text);
  }
  bool cueShown(const std::string& cue) {
    SceneObject* o = engine->world().find(kHud + cue);
    return o && o->activeInHierarchy();
  }

  // The bus as a player judges it, from the screen: where it is, its heading and speed, the
  // stop asked for and what the stop's zone makes of it.
  key_plan::Bus state() {
    auto status = CurrentRoute::of(*engine).status();
    key_plan::Bus b;
    if (!status || !status->bus) return b;
    b.time = engine->clock().time();
    b.x = status->bus->transform().position().x;
    b.z = status->bus->transform().position().z;
    b.heading = heading();
    b.speed = speed();
    b.stop = status->stopsDone + 1;
    b.zone = status->zone ? zoneStateName(status->zone->state) : "";
    return b;
  }

  // Drives the steps in turn, frame by frame, each for at most `seconds`; the step it was
  // stuck at, or none.
  std::optional<std::string> drive(const std::vector<key_plan::Step>& steps, float seconds) {
    for (const key_plan::Step& step : steps) {
      bool done = false;
      for (int i = 0; i < static_cast<int>(seconds / kFrame) && !done; ++i) {
        key_plan::Bus b = state();
        done = step.done(b);
        if (!done) {
          hold(step.keys ? step.keys(b) : std::set<std::string>{});
          front->frame();
        }
      }
      if (!done) {
        key_plan::Bus b = state();
        return std::string(step.what) + " at " + std::to_string(b.x) + ", " +
               std::to_string(b.z) + " heading " + std::to_string(b.heading) + " at " +
               std::to_string(b.speed) + " m/s, zone " + b.zone;
      }
    }
    hold({});
    return std::nullopt;
  }

  inline static const std::string kHud = "Selector/1/Hud/";
  std::set<std::string> held_;
};

// Up pressed while the bus still rolls backwards brakes it and then drives forward, held, as a
// driver means it; it used to hold the bus at a standstill until up was let go and pressed again.
TEST_F(MissionKeys, UpHeldAfterReversingDrivesForwardOnceTheBusStands) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(startMissionOne());
  hold({"s"});
  runFor(2.5f);
  ASSERT_LT(speed(), -1.5f) << "S at a standstill does not reverse";
  hold({"w"});
  ASSERT_TRUE(runUntil([&] { return speed() > -0.1f; }, 3)) << "up does not stop the reversing bus";
  const Vec3 turned = bus().transform().position();
  runFor(2);
  EXPECT_GT(speed(), 1.5f) << "up held does not drive forward once the bus stands";
  EXPECT_GT(dot(bus().transform().position() - turned, bus().transform().forward()), 1.5f);
  EXPECT_FALSE(front->failed());
}

}  // namespace

namespace {

// Mission 1's bus turned round at its start by keys (a three-point turn across its road) faces
// away from the first stop, which lies 190 m on along the roads ahead of where it started.
// Driven on the wrong way until the way is planned again, it is told to turn back, and the
// distance is the way back; it used to be planned from the bus's heading, round the blocks
// (some 560 m), with no word that the stop lay behind.
TEST_F(MissionKeys, ABusTurnedRoundIsToldToTurnBackAndTheDistanceIsTheWayBack) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(startMissionOne());
  const int ahead = distanceShown();
  const Vec3 start = bus().transform().position();
  EXPECT_FALSE(cueShown("TurnBack"));
  // From facing -Z (180) round to +Z (360) by the right: forward, back, forward.
  auto turnedTo = [&](float want) { return [=, this] { return heading() >= want || heading() < 90; }; };
  ASSERT_TRUE(holdUntil({"w", "d"}, turnedTo(220), 20)) << heading();
  ASSERT_TRUE(holdUntil({"s"}, [&] { return speed() < 0.3f; }, 5));
  hold({});  // S held through the stop only brakes: it reverses at a fresh press
  runFor(0.1f);
  ASSERT_TRUE(holdUntil({"s", "a"}, turnedTo(300), 20)) << heading();
  ASSERT_TRUE(holdUntil({"w"}, [&] { return speed() > -0.3f; }, 5));
  ASSERT_TRUE(holdUntil({"w", "d"}, turnedTo(345), 20)) << heading();
  // On along the wrong way until the way is planned again, then standing.
  ASSERT_TRUE(holdUntil({"w"}, [&] { return bus().transform().position().z > start.z + 15; }, 20));
  ASSERT_TRUE(holdUntil({"s"}, [&] { return speed() < 0.3f; }, 10));
  hold({});
  runFor(0.5f);
  EXPECT_TRUE(cueShown("TurnBack")) << "not told to turn back";
  EXPECT_LT(distanceShown(), ahead + 60) << "the way is not the way back";
  EXPECT_FALSE(front->failed());
}

}  // namespace

namespace {

using namespace key_plan;

// Mission 1 won by keys alone, as a player drives it: W and S for the pace, A and D to keep to
// the lane, D held through each right turn, and the keys let go once the zone holds the bus.
// Each stop counts, and the win panel comes up with the mission's gold paid.
TEST_F(MissionKeys, MissionOneIsWonByKeys) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(startMissionOne());
  const int goldBefore = engine->service<KeyValueStore>().getInt("Gold");
  // Into a stop's box slowly; once the zone holds the bus, hands off until the stop counts.
  auto stopAt = [this](int stop, Keys creep) {
    return std::vector<Step>{
        {"creeping into the zone", creep,
         [=](const Bus& b) { return b.stop > stop || b.zone == "holding"; }},
        {"held by the zone", nullptr, [=](const Bus& b) { return b.stop > stop; }},
        {"boarding", nullptr, [=, this](const Bus&) { return !CurrentRoute::of(*engine).status()->boarding; }},
    };
  };
  // Stop 1: to its road, and north to the stop.
  std::vector<Step> plan = missionOneToTheFirstStopsRoad();
  plan.push_back({"toward the first stop", lane(0, -47.5f, 6), [](const Bus& b) { return b.z > 84; }});
  auto add = [&](std::vector<Step> more) { plan.insert(plan.end(), more.begin(), more.end()); };
  add(stopAt(1, lane(0, -47.5f, 1)));
  add({
      // Stop 2: on north, right at the crossing, east to the stop.
      {"on up the road", lane(0, -47.5f, 6), [](const Bus& b) { return b.z > 128; }},
      {"slowing for the crossing", lane(0, -47.5f, 4), [](const Bus& b) { return b.z > 141; }},
      {"turning right", turnRight(4), [](const Bus& b) { return headingOff(b.heading, 90) > -6; }},
      {"toward the second stop", lane(90, 147.5f, 6), [](const Bus& b) { return b.x > -19; }},
  });
  add(stopAt(2, lane(90, 147.5f, 1)));
  add({
      // Stop 3: straight on along the same road.
      {"toward the last stop", lane(90, 147.5f, 9), [](const Bus& b) { return b.x > 90; }},
      {"slowing for the last stop", lane(90, 147.5f, 4), [](const Bus& b) { return b.x > 102; }},
      {"creeping into the zone", lane(90, 147.5f, 1),
       [](const Bus& b) { return b.stop > 3 || b.zone == "holding"; }},
      {"held by the zone", nullptr, [this](const Bus&) {
         return CurrentRoute::of(*engine).status()->outcome != RouteOutcome::Driving;
       }},
  });
  if (auto stuck = drive(plan, 60)) FAIL() << "stuck " << *stuck;

  auto status = CurrentRoute::of(*engine).status();
  ASSERT_EQ(status->outcome, RouteOutcome::Won);
  EXPECT_EQ(status->stopsDone, 3);
  std::printf("mission 1 won by keys, %.1f s left of %.0f\n", status->timeLeft, status->timeLimit);
  runFor(1);
  EXPECT_TRUE(engine->world().find("Canvas/WinPanel")->activeInHierarchy());
  EXPECT_EQ(engine->service<KeyValueStore>().getInt("Gold"), goldBefore + 250);
  EXPECT_FALSE(front->failed());
}

}  // namespace

namespace {

using namespace key_plan;

// The middle of a mark of the map, as a share of the map (y up).
Vec2 middleOf(SceneObject& mark) {
  auto* r = mark.getComponent<RectLayout>();
  return {(r->anchorMin.x + r->anchorMax.x) / 2, (r->anchorMin.y + r->anchorMax.y) / 2};
}

// The map turns with the bus's road: the way ahead of the bus runs up from it, and the right
// turn mission 1's way takes next bends to the right, before the first crossing (driving south)
// and after it (driving west). North up, the way below the bus bent to the left on the map as
// the bus turned right.
TEST_F(MissionKeys, TheMapsWayRunsUpFromTheBusAndBendsTheWayTheBusWillTurn) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(startMissionOne());
  SceneObject* map = engine->world().find(kHud + "Map");
  ASSERT_TRUE(map);
  auto check = [&](const char* where) {
    SCOPED_TRACE(where);
    std::vector<Vec2> way;
    Vec2 bus{-1, -1};
    for (size_t i = 0; i < map->childCount(); ++i) {
      SceneObject& mark = map->child(i);
      if (!mark.activeSelf()) continue;
      if (mark.name() == "Way") way.push_back(middleOf(mark));
      if (mark.name() == "Bus") bus = middleOf(mark);
    }
    ASSERT_GT(way.size(), 3u);
    EXPECT_GT(way.front().y - bus.y, 0.01f) << "the way does not run up from the bus";
    EXPECT_LT(std::abs(way.front().x - bus.x), 0.02f);
    EXPECT_GT(way.back().x - bus.x, 0.1f) << "the way does not bend right where the bus turns right";
  };
  const std::vector<Step> road = missionOneToTheFirstStopsRoad();
  if (auto stuck = drive({road[0]}, 30)) FAIL() << "stuck " << *stuck;
  check("driving south");
  // Through the right turn and along the second road.
  if (auto stuck = drive({road[1], road[2], road[3]}, 30)) FAIL() << "stuck " << *stuck;
  check("driving west");
}

}  // namespace
