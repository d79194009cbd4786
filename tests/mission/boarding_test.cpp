/*
 * Drives a bus with real physics to the first stop of a loaded route scene and checks when the
 * route counts its arrival. The fixture loads the scene, runs it for 1.1 s and then keeps the bus
 * and its body as raw pointers, which hold only while that scene stays loaded. The tests act
 * through the "Vertical" axis or by placing the bus, let the engine run, and read busStopIndex,
 * the zone's closed flag and the position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/start_point_script.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/vehicle.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// The route scene on real physics: the bus starts at z = 0 heading +Z, the first stop's zone
// is centred at z = 100 on the road.
class Boarding : public ::testing::Test {
 protected:
  Boarding() {
    engine = gameEngineOn(CITYBUS_FIXTURE_DIR "/mission");
    engine->service<KeyValueStore>().setString("LoadingLevel", "1");
    EXPECT_TRUE(engine->scenes().loadNow("Route"));
    engine->runFor(1.1f);
    route = StartPointScript::sp();
    bus = route->bus.get();
    body = bus->getComponent<RigidBody>();
  }

  Input& input() { return engine->service<Input>(); }
  float z() const { return bus->transform().position().z; }
  float speed() const { return body->velocity().length(); }

  // Drives like a careful player: up to `cruise`, then a gentle, steady slow-down so that the
  // bus would stand still at `target`.
  void driveTo(float target, float cruise, float seconds) {
    engine->runUntil(
        [&] {
          float left = target - z();
          // This is the speed from which a steady slow-down of 0.8 ends at the target, v = sqrt(2
          // * a * s). With 40 left it gives sqrt(64) = 8, so a cruise of 8 starts to fall there;
          // with 10 left it gives 4. The inner max keeps the root's argument from going negative
          // once the bus is past the target, where the wanted speed is 0.
          float wanted = std::min(cruise, std::sqrt(std::max(0.0f, 2 * 0.8f * left)));
          float v = speed();
          // Within 0.2 of the wanted speed the axis is released, so throttle and brake do not
          // alternate around it.
          input().setAxis("Vertical", v < wanted - 0.2f ? 0.6f : v > wanted + 0.2f ? -0.5f : 0);
          return route->busStopIndex != 0;
        },
        seconds);
    input().setAxis("Vertical", 0);
  }

  std::unique_ptr<Engine> engine;
  Ref<StartPointScript> route;
  SceneObject* bus = nullptr;
  RigidBody* body = nullptr;
};

TEST_F(Boarding, ACarefulStopInTheZoneBoardsForFourSecondsAndMovesTheRouteOn) {
  driveTo(100, 8, 60);
  ASSERT_EQ(route->busStopIndex, 1) << "the bus stopped at z = " << z();
  EXPECT_NEAR(z(), 100, 3);
  EXPECT_LT(speed(), 0.05f);
  auto& first = *route->busStops[0]->getComponent<BusStopScript>();
  EXPECT_TRUE(first.area->closed);
  EXPECT_FALSE(route->busStops[1]->getComponent<BusStopScript>()->area->closed);

  World& w = engine->world();
  // find() passes over inactive objects, so null means switched off here; findChild() still
  // reaches them, as the camera check at the end of boarding needs.
  EXPECT_EQ(w.find("CameraRig"), nullptr);
  EXPECT_EQ(w.find("Canvas"), nullptr);
  EXPECT_TRUE(route->busStops[0]->findChild("AnimationCamera")->activeSelf());
  float standing = z();
  input().setAxis("Vertical", 1);  // ignored while the passengers board
  // The two runs bracket the four seconds: boarding still holds the bus after 3.8 s and is over by
  // 4.2 s.
  engine->runFor(3.8f);
  EXPECT_NEAR(z(), standing, 0.05f);
  EXPECT_EQ(w.find("Canvas"), nullptr);
  engine->runFor(0.4f);
  EXPECT_NE(w.find("CameraRig"), nullptr);
  EXPECT_NE(w.find("Canvas"), nullptr);
  EXPECT_FALSE(route->busStops[0]->findChild("AnimationCamera")->activeSelf());
  engine->runFor(2.0f);
  EXPECT_GT(z(), standing + 1);  // driving again
}

TEST_F(Boarding, PassingTooFastIsOnlyDamped) {
  input().setAxis("Vertical", 1);
  engine->runUntil([&] { return z() > 115; }, 60);
  input().setAxis("Vertical", 0);
  EXPECT_EQ(route->busStopIndex, 0);
  EXPECT_FALSE(route->busStops[0]->getComponent<BusStopScript>()->area->closed);
}

TEST_F(Boarding, AWrongHeadingInsideTheZoneIsNotAStop) {
  // The bus is put at rest in the zone's centre, facing against its starting direction, so
  // position and speed would both suit a stop and the heading alone rules it out.
  bus->transform().setPosition({0, 0.2f, 100});
  bus->transform().setEulerAngles({0, 180, 0});
  engine->runFor(5.0f);
  EXPECT_LT(speed(), 0.05f);
  EXPECT_EQ(route->busStopIndex, 0);
}

}  // namespace
