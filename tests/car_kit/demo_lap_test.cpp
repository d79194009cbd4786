// The demo scene driven as a person with a phone would: the tilt steers round the loop, no
// finger drives, two fingers brake and, stopped, reverse, and a swipe up boosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "car_kit/ai_car_script.h"
#include "car_kit/car_controle_nitro.h"
#include "car_kit/car_controle_script.h"
#include "car_kit/demo_car_choice.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

// The corners of the demo's road, in the order the car meets them from its start.
const Vec3 kCorners[] = {{45, 0, 50},   {25, 0, 75},   {-25, 0, 75}, {-45, 0, 50},
                         {-45, 0, -50}, {-25, 0, -75}, {25, 0, -75}, {45, 0, -50}};

// A wheel's read-out per unit per second of the ground under it: radius × 6 × rpm × 60 ÷ 1000
// with rpm = speed × 60 ÷ (2π radius).
constexpr float kReadoutPerUnit = 6 * 60 * 60 / (2 * kPi * 1000);

struct PhoneDriver {
  Engine engine;
  Input& input = engine.service<Input>();
  SceneObject* car = nullptr;
  CarControleScript* script = nullptr;
  CarControleNitro* nitro = nullptr;

  PhoneDriver() {
    registerGameTypes(engine.types());
    if (!engine.scenes().loadNow("CarKit Demo")) return;
    auto* choice = engine.world().findObjectOfType<DemoCarChoice>();
    if (!choice) return;
    choice->Choose(true);
    // The loop to itself.
    for (const char* name : {"AICar1", "AICar2"})
      if (SceneObject* ai = engine.world().find(name)) ai->setActive(false);
    car = choice->car();
    script = car->getComponent<CarControleScript>();
    nitro = car->getComponent<CarControleNitro>();
    engine.runFrame();
  }

  void fingers(int n) {
    std::vector<Touch> t;
    for (int i = 0; i < n; ++i) t.push_back({i + 1, 300.0f + 200 * i, 300, Touch::Phase::Stationary});
    input.setTouches(t);
  }

  // One frame heading for `target` at about `pace` on the read-out: tilt toward it, brake
  // with two fingers when too fast.
  void toward(Vec3 target, float pace) {
    const Transform& t = car->transform();
    Vec3 local = t.inverseTransformDirection(target - t.position());
    float bearing = std::atan2(local.x, local.z) * kRad2Deg;
    input.setAcceleration({std::clamp(bearing / 10, -1.0f, 1.0f), -1, 0});
    fingers(script->currentSpeed > pace ? 2 : 0);
    engine.runFrame();
  }
};

TEST(CarKitDemo, APhoneDriverLapsTheLoopThenBrakesReversesAndBoosts) {
  PhoneDriver d;
  ASSERT_TRUE(d.car && d.script && d.nitro) << log::lines().back();
  ASSERT_TRUE(d.car->activeInHierarchy());
  EXPECT_FALSE(d.engine.world().find("PlayerCar")) << "the desktop car is hidden";

  float fastest = 0, highestPitch = 0;
  for (const Vec3& corner : kCorners) {
    SCOPED_TRACE(testing::Message() << "to " << corner.x << ", " << corner.z);
    bool reached = false;
    for (int frame = 0; frame < 1500 && !reached; ++frame) {
      d.toward(corner, 55);
      fastest = std::max(fastest, d.script->currentSpeed);
      highestPitch = std::max(highestPitch, d.script->engineSound()->pitch);
      Vec3 p = d.car->transform().position();
      reached = std::hypot(p.x - corner.x, p.z - corner.z) < 10;
    }
    ASSERT_TRUE(reached) << "the car stands at " << d.car->transform().position().x << ", "
                         << d.car->transform().position().z;
    EXPECT_GT(d.car->transform().up().y, 0.9f) << "it tipped over";
  }
  EXPECT_GT(fastest, 40);
  EXPECT_LE(fastest, 100);
  EXPECT_GT(highestPitch, 1.5f) << "the engine does not rise through its gears";

  // Two fingers: a moving car brakes to a stop, then backs off.
  d.fingers(2);
  ASSERT_TRUE(d.engine.runUntil([&] { return d.script->currentSpeed < 1; }, 10));
  EXPECT_TRUE(d.engine.runUntil([&] { return d.script->currentSpeed <= -5; }, 10))
      << "it does not reverse";

  // A swipe up from the reference point boosts in the frame it ends.
  d.fingers(0);
  d.engine.runFrames(30);
  float reserve = d.nitro->nitroVolume;
  d.input.setTouches({{1, d.nitro->initTouchPos.x, d.nitro->initTouchPos.y - 150,
                       Touch::Phase::Ended}});
  d.engine.runFrame();
  EXPECT_EQ(d.nitro->currentTorque, d.nitro->maxNitroAccelaration);
  EXPECT_EQ(d.script->maxTorque, d.nitro->maxNitroAccelaration);
  EXPECT_LE(d.nitro->nitroVolume, reserve);
}

// The computer-driven cars go round the loop's waypoints in order, and each brake zone holds
// a car in it about its speed of 30.
TEST(CarKitDemo, TheAICarsLapTheWaypointsInOrderAndTheZonesHoldThemNearThirty) {
  Engine engine;
  registerGameTypes(engine.types());
  ASSERT_TRUE(engine.scenes().loadNow("CarKit Demo"));
  engine.world().find("PlayerCar")->setActive(false);  // the loop to themselves
  engine.runFrame();
  std::vector<AICarScript*> cars;
  std::vector<RigidBody*> bodies;
  for (const char* name : {"AICar1", "AICar2"}) {
    SceneObject* car = engine.world().find(name);
    ASSERT_TRUE(car) << name;
    EXPECT_TRUE(car->compareTag("AI"));
    cars.push_back(car->getComponent<AICarScript>());
    bodies.push_back(car->getComponent<RigidBody>());
    ASSERT_TRUE(cars.back());
    ASSERT_EQ(cars.back()->path.size(), 8u);
  }
  std::vector<std::vector<int>> visited(cars.size());
  std::vector<float> zoneSpeedsLow(cars.size(), 1e9f), zoneSpeedsHigh(cars.size(), -1e9f);
  // In the zone now: came in faster than 30, and brought down to it.
  std::vector<bool> fast(cars.size(), false), down(cars.size(), false);
  for (int frame = 0; frame < 50 * 90; ++frame) {
    engine.runFrame();
    for (size_t i = 0; i < cars.size(); ++i) {
      AICarScript& car = *cars[i];
      if (visited[i].empty() || visited[i].back() != car.currentPathObj)
        visited[i].push_back(car.currentPathObj);
      if (!car.isBreaking) {
        fast[i] = down[i] = false;
        continue;
      }
      // Once the zone has brought the car down, it holds it there. The speed is the body's, on
      // the read-out's scale: a braked wheel may lock for a step and read nothing.
      float speed = bodies[i]->velocity().length() * kReadoutPerUnit;
      fast[i] = fast[i] || speed > 33;
      down[i] = down[i] || (fast[i] && speed <= 31);
      if (down[i]) {
        zoneSpeedsLow[i] = std::min(zoneSpeedsLow[i], speed);
        zoneSpeedsHigh[i] = std::max(zoneSpeedsHigh[i], speed);
      }
    }
  }
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cars[i]->object().name());
    EXPECT_GT(visited[i].size(), 12u) << "not a lap and a half in 90 s";
    for (size_t k = 1; k < visited[i].size(); ++k)
      EXPECT_EQ(visited[i][k], (visited[i][k - 1] + 1) % 8) << "out of order at " << k;
    EXPECT_LT(zoneSpeedsHigh[i], 1e9f) << "no zone brought it down to 30";
    EXPECT_GE(zoneSpeedsLow[i], 24) << "a zone stopped it";
    EXPECT_LE(zoneSpeedsHigh[i], 36) << "a zone let it run";
    EXPECT_GT(cars[i]->object().transform().up().y, 0.9f) << "it tipped over";
  }
}

}  // namespace
