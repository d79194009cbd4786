// The demo scene driven as a person with a phone would: the tilt steers round the loop, no
// finger drives, two fingers brake and, stopped, reverse, and a swipe up boosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "car_kit/car_controle_nitro.h"
#include "car_kit/car_controle_script.h"
#include "car_kit/demo_car_choice.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

// The corners of the demo's road, in the order the car meets them from its start.
const Vec3 kCorners[] = {{45, 0, 50},   {25, 0, 75},   {-25, 0, 75}, {-45, 0, 50},
                         {-45, 0, -50}, {-25, 0, -75}, {25, 0, -75}, {45, 0, -50}};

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

  float fastest = 0;
  for (const Vec3& corner : kCorners) {
    SCOPED_TRACE(testing::Message() << "to " << corner.x << ", " << corner.z);
    bool reached = false;
    for (int frame = 0; frame < 1500 && !reached; ++frame) {
      d.toward(corner, 55);
      fastest = std::max(fastest, d.script->currentSpeed);
      Vec3 p = d.car->transform().position();
      reached = std::hypot(p.x - corner.x, p.z - corner.z) < 10;
    }
    ASSERT_TRUE(reached) << "the car stands at " << d.car->transform().position().x << ", "
                         << d.car->transform().position().z;
    EXPECT_GT(d.car->transform().up().y, 0.9f) << "it tipped over";
  }
  EXPECT_GT(fastest, 40);
  EXPECT_LE(fastest, 100);
  EXPECT_GT(d.engine.world().find("PhoneCar")->getComponent<AudioSource>()->pitch, 1);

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

}  // namespace
