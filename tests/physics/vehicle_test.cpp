/*
 * Drives a bus through its controller and checks the motion that results, then checks the camera
 * that follows a car. The bus tests set input axes or a driver program, let the engine run for a
 * while or until a condition holds, and compare speed, gear and position with ranges worked out
 * from simple mechanics. One test repeats a whole drive in two separate engines and demands
 * identical results. The camera tests move a plain object by hand, without physics, and measure
 * where the camera ends up after each frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "physics/physics_fixture.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

// Each test starts with the bus on level ground after a second of settling on its springs, at x =
// 0 and facing +Z.
class Bus : public ::testing::Test {
 protected:
  Bus() {
    makeGround(engine);
    bus = makeBus(engine);
    engine.runFor(1);
  }

  Vec3 position() const { return bus.root->transform().position(); }
  // Leaving out the second argument centres the steering, so a call with one value also ends a
  // turn.
  void setInput(float vertical, float horizontal = 0) {
    input.setAxis("Vertical", vertical);
    input.setAxis("Horizontal", horizontal);
  }

  // Declared before `input`, whose initialiser uses it: members are built in the order of
  // declaration.
  Engine engine;
  Input& input = engine.service<Input>();
  Car bus;
};

TEST_F(Bus, AcceleratesThenBrakesToAStandstillAndStaysThere) {
  setInput(1);
  engine.runFor(10);
  float top = bus.controller->speed();
  // A city bus: roughly 40 to 55 km/h after ten seconds, in a higher gear by then.
  EXPECT_GT(top, 11);
  EXPECT_LT(top, 16);
  EXPECT_GE(bus.controller->gear(), 2);
  // With no steering the bus must keep a straight line.
  EXPECT_NEAR(position().x, 0, 0.05f);

  setInput(-1);
  float from = position().z;
  bool stopped = engine.runUntil([&] { return std::abs(bus.controller->speed()) < 0.05f; }, 8);
  ASSERT_TRUE(stopped);
  float distance = position().z - from;
  // Between a firm 6 and a gentle 3 units per second squared.
  EXPECT_GT(distance, top * top / (2 * 6));
  EXPECT_LT(distance, top * top / (2 * 3));
  float at = position().z;
  engine.runFor(3);  // still holding the brake: it must not start reversing
  EXPECT_NEAR(position().z, at, 0.05f);
  // The key has been down since the bus was moving, so it still means brake and the gear stays a
  // forward one.
  EXPECT_GT(bus.controller->gear(), 0);
  // Settled on its springs too, as a stop zone's check for a standing bus needs.
  EXPECT_LT(bus.body->velocity().length(), 0.001f);
}

TEST_F(Bus, AFreshPressAtAStandstillChangesDirection) {
  setInput(-1);  // from rest, down is a fresh press: it reverses
  engine.runFor(2);
  EXPECT_EQ(bus.controller->gear(), -1);
  EXPECT_LT(bus.controller->speed(), -0.5f);
  engine.runFor(10);
  EXPECT_LT(bus.controller->speed(), -3);
  // Reverse speed is negative, so this is the lower bound, with a little room for overshoot.
  EXPECT_GE(bus.controller->speed(), -bus.controller->reverseTopSpeed - 0.05f);

  // Up while rolling back brakes, and held on it drives forward once the bus stands.
  setInput(1);
  float speedAtChange = 0;
  ASSERT_TRUE(engine.runUntil([&] {
    // Stored at every check, so when the wait ends it holds the speed at which forward gear was
    // first seen.
    speedAtChange = bus.controller->speed();
    return bus.controller->gear() == 1;
  }, 6));
  EXPECT_GT(speedAtChange, -0.5f) << "it went into forward while still rolling back";
  engine.runFor(3);
  EXPECT_GT(bus.controller->speed(), 1);
}

TEST_F(Bus, IgnoresInputWhileSwitchedOffOrWithoutControl) {
  const std::pair<const char*, std::function<void(bool)>> ways[] = {
      {"control taken away", [&](bool on) { bus.controller->setPlayerControl(on); }},
      {"switched off", [&](bool on) { bus.controller->setEnabled(on); }},
  };
  // Both ways are put through the same sequence: refuse the input, accept it, then brake to a
  // stand for the next pass.
  for (const auto& [name, allow] : ways) {
    SCOPED_TRACE(name);
    allow(false);
    // Pressed after control is gone and held from here on, so the same press must do nothing now
    // and move the bus once `allow(true)` is called.
    setInput(1, 1);
    Vec3 before = position();
    engine.runFor(3);
    EXPECT_LT(distance(position(), before), 0.05f);
    allow(true);
    engine.runFor(2);
    EXPECT_GT(distance(position(), before), 1);
    // Brakes to a stand and then lets go, so the second way also starts at rest and with the input
    // released.
    setInput(-1);
    engine.runUntil([&] { return std::abs(bus.controller->speed()) < 0.05f; }, 10);
    setInput(0);
    engine.runFor(0.5f);
  }
}

TEST_F(Bus, TakingControlAwayAtSpeedBrakesTheBus) {
  setInput(1);
  engine.runFor(6);
  // The throttle is still held down, so the bus has to brake against the input.
  bus.controller->setPlayerControl(false);
  EXPECT_TRUE(engine.runUntil([&] { return std::abs(bus.controller->speed()) < 0.05f; }, 5));
}

TEST_F(Bus, TurnsRightWithACityBusRadius) {
  setInput(0.6f);
  engine.runUntil([&] { return bus.controller->speed() > 6; }, 20);
  setInput(0.3f, 1);
  engine.runFor(2);
  float speed = bus.controller->speed();
  float yawRate = bus.body->angularVelocity().y;
  // Positive yaw is to the right. It also keeps the division below away from zero.
  ASSERT_GT(yawRate, 0.1f) << "a right turn";
  // On a circle the radius is speed over turning rate: 6 units a second at 0.4 radians a second
  // gives 15.
  float radius = speed / yawRate;
  EXPECT_GT(radius, 9);
  EXPECT_LT(radius, 30);
  // 0.99 is the cosine of about 8 degrees.
  EXPECT_GT(bus.root->transform().up().y, 0.99f) << "the bus leans only a little";
}

TEST_F(Bus, ACarefulDriverStopsWithinAStopZone) {
  // Stop with the bus's centre at z = 80, within a zone's usual tolerance of a metre or two.
  const float target = 80;
  bus.controller->drive({1, 0, 0});
  engine.runUntil([&] { return bus.controller->speed() > 9; }, 20);
  // The condition is also the driver: each check reads the distance left and the speed, and sets
  // the controls for the time until the next one.
  bool stopped = engine.runUntil([&] {
    float left = target - position().z;
    float v = bus.controller->speed();
    // Brake for an even 2 units per second squared from here; the maximum is about 4.8.
    float needed = left > 0.1f ? v * v / (2 * left) : 10;
    // Three bands. At 9 units a second with 20 left, 2.03 is needed, so it brakes at 2.03 / 4.8 =
    // 0.42. With 30 left only 1.35 is needed and it coasts. Below 3 it adds a little throttle, so
    // it doesn't stop short. At or past the target the value 10 clamps to full brake, and the
    // division by a tiny distance is avoided.
    if (needed > 1.6f)
      bus.controller->drive({0, std::clamp(needed / 4.8f, 0.0f, 1.0f), 0});
    else
      bus.controller->drive({v < 3 ? 0.3f : 0.0f, 0, 0});
    // The distance is part of the condition so that a stand far short of the target doesn't count
    // as stopped.
    return v < 0.01f && left < 5;
  }, 60);
  ASSERT_TRUE(stopped);
  EXPECT_NEAR(position().z, target, 1.0f);
  EXPECT_TRUE(bus.controller->isDriverProgram());
  // The driver program stays in charge even after the bus has stopped, until it is released.
  bus.controller->releaseDriver();
  EXPECT_FALSE(bus.controller->isDriverProgram());
}

TEST_F(Bus, ManualGearboxChangesOnlyWhenAsked) {
  bus.controller->semiAutomaticGearbox = false;
  setInput(1);
  engine.runFor(12);
  // Twelve seconds of full throttle haven't shifted the gearbox.
  EXPECT_EQ(bus.controller->gear(), 1);
  float limited = bus.controller->speed();
  EXPECT_NEAR(bus.controller->engineRpm(), bus.controller->maxRpm, 60) << "held at the limiter";
  // Held for one frame and released, which must shift one gear and no more.
  input.setButton("GearUp", true);
  engine.runFrame();
  input.setButton("GearUp", false);
  engine.runFrame();
  EXPECT_EQ(bus.controller->gear(), 2);
  engine.runFor(4);
  // Passing the earlier speed shows that first gear was what held the bus back.
  EXPECT_GT(bus.controller->speed(), limited + 2);
}

TEST(BusRuns, TheSameInputsGiveTheSameMotion) {
  auto run = [] {
    // A new engine for each run, so nothing carries over from the first to the second.
    Engine engine;
    makeGround(engine);
    SceneObject& wall = engine.world().create("Block");
    wall.transform().setPosition({6, 0, 40});
    wall.addComponent<BoxSetCollider>().setBoxes({{0, 1, 0}, {0, 1, 12}}, {{3, 2, 3}, {3, 2, 3}});
    Car bus = makeBus(engine, {0, 0, 0}, 10);
    Input& input = engine.service<Input>();
    // Frames of 1/30 and 1/60 second are mixed so that they don't line up evenly with the physics
    // steps. The input changes with the frame number, never with real time.
    for (int i = 0; i < 600; ++i) {
      input.setAxis("Vertical", i < 400 ? 1.0f : -0.5f);
      input.setAxis("Horizontal", std::sin(i * 0.02f));
      engine.runFrame(i % 3 == 0 ? 1.0f / 30 : 1.0f / 60);
    }
    return std::pair{bus.root->transform().position(), bus.root->transform().rotation()};
  };
  auto [p1, r1] = run();
  auto [p2, r2] = run();
  // The bus must have travelled, or the comparisons below would hold for one that never moved.
  EXPECT_GT(p1.length(), 20);
  EXPECT_EQ(p1, p2);
  // Compared exactly, because a difference in the last bit would grow over a longer run.
  EXPECT_EQ(r1.x, r2.x);
  EXPECT_EQ(r1.y, r2.y);
  EXPECT_EQ(r1.z, r2.z);
  EXPECT_EQ(r1.w, r2.w);
}

TEST(VehicleCameraChase, SitsBehindAndAboveAndFollowsSmoothly) {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  car.transform().setPosition({10, 0, 5});
  car.transform().setEulerAngles({0, 90, 0});  // facing +X
  auto& camera = engine.world().create("Camera").addComponent<VehicleCamera>();
  camera.setTarget(&car);
  engine.runFrame();
  Vec3 p = camera.transform().position();
  // Behind a car facing +X is toward smaller x. The first frame puts the camera there directly,
  // without swinging in.
  EXPECT_NEAR(p.x, 10 - camera.distance, 1e-3f);
  EXPECT_NEAR(p.z, 5, 1e-3f);
  EXPECT_NEAR(p.y, camera.height, 1e-3f);
  EXPECT_GT(dot(camera.transform().forward(), Vec3{1, 0, 0}), 0.9f) << "looks at the car";

  // The car turns left over two seconds to face +Z and drives on: the camera swings round
  // after it, never jumping.
  Vec3 last = camera.transform().position();
  float largest = 0;
  for (int i = 0; i < 300; ++i) {
    // Reaches 0 at frame 120. The remaining 180 frames go straight ahead, which gives the camera
    // time to settle behind the car.
    car.transform().setEulerAngles({0, std::max(0.0f, 90 - i * 0.75f), 0});
    car.transform().translate(car.transform().forward() * (10 * Engine::kHeadlessFrameTime));
    engine.runFrame();
    Vec3 now = camera.transform().position();
    largest = std::max(largest, distance(now, last));
    last = now;
  }
  // The car itself moves about 0.17 a frame, so the bound leaves room for the swing but not for a
  // jump.
  EXPECT_LT(largest, 0.5f);
  Vec3 c = car.transform().position();
  EXPECT_NEAR(last.x, c.x, 0.2f);
  EXPECT_NEAR(last.z, c.z - camera.distance, 0.2f);

  // A new car is taken up at once.
  SceneObject& other = engine.world().create("Other");
  camera.setTarget(&other);
  engine.runFrame();
  // The new car stands at the origin facing +Z, so behind it is negative z.
  EXPECT_NEAR(camera.transform().position().z, -camera.distance, 1e-3f);
}

// The camera's yaw: the direction from it to the car, in degrees.
float chaseYaw(const VehicleCamera& camera, const SceneObject& car) {
  Vec3 d = car.transform().position() - camera.transform().position();
  // With x first, 0 is +Z and 90 is +X, as a car's yaw is measured.
  return std::atan2(d.x, d.z) * kRad2Deg;
}

TEST(VehicleCameraChase, NeverFallsFurtherBehindATurnThanItsLimit) {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  auto& camera = engine.world().create("Camera").addComponent<VehicleCamera>();
  camera.maxLagAngle = 10;
  camera.setTarget(&car);
  engine.runFrame();
  float worst = 0;
  for (int i = 1; i <= 60; ++i) {  // a sharp turn: 90 degrees in just over a second
    car.transform().setEulerAngles({0, std::min(90.0f, i * 1.5f), 0});
    engine.runFrame();
    // Plain subtraction is enough because the car's yaw stays between 0 and 90, away from the wrap
    // at 360.
    float lag = std::abs(car.transform().rotation().yaw() - chaseYaw(camera, car));
    worst = std::max(worst, lag);
  }
  EXPECT_LE(worst, 10.01f);
  // Keeps the test meaningful: a camera fixed rigidly behind the car would pass the upper limit as
  // well.
  EXPECT_GT(worst, 5) << "it no longer swings round after the car";
}

TEST(VehicleCameraViews, TheSeatRidesWithTheCarAndHighAndCloseLooksDownAtIt) {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  car.transform().setPosition({5, 0, 5});
  car.transform().setEulerAngles({0, 90, 0});
  auto& camera = engine.world().create("Camera").addComponent<VehicleCamera>();
  camera.setTarget(&car);
  camera.mode = VehicleCamera::Mode::Seat;
  camera.seat = {-0.6f, 2.4f, 6};
  engine.runFrame();
  // The seat is given in the car's own space, so it has to turn with the car before it can be
  // compared.
  Vec3 eye = car.transform().transformPoint(camera.seat);
  EXPECT_LT(distance(camera.transform().position(), eye), 1e-3f);
  EXPECT_GT(dot(camera.transform().forward(), car.transform().forward()), 0.999f);

  camera.mode = VehicleCamera::Mode::Chase;
  camera.height = 40;
  camera.distance = 6;
  camera.lookHeight = 0;
  engine.runFrame();
  Vec3 p = camera.transform().position();
  EXPECT_NEAR(p.y, 40, 1e-3f);
  // From 40 up and 6 back, a look at the car's base points down by 40 / 40.4, about 0.99.
  EXPECT_LT(camera.transform().forward().y, -0.9f) << "it does not look down";
}

}  // namespace
