/*
 * Checks the player's car: its speed and engine pitch readings, steering, braking, nitro boost,
 * lights, speedometer, knocks against a wall and lap time. Apart from the plain readings and the
 * lap timer, the tests build a Car, which owns its own engine and puts a body with four wheels
 * over flat ground. They set inputs or fields, then either call one control method directly or run
 * engine frames, and read the outcome from the colliders, the scripts or the overlay. Rows of a
 * case table share one car, so state left by one row can reach the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "car_kit/car_controle_nitro.h"
#include "car_kit/car_controle_script.h"
#include "car_kit/car_readings.h"
#include "car_kit/lap_timer.h"
#include "car_kit/toch_script.h"
#include "car_kit/wheel_scripts.h"
#include "game_types/game_types.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"

using namespace citybus;

namespace {

TEST(CarReadings, SpeedIsTheWheelsTurnRoundedToTheNearestEvenOnHalves) {
  EXPECT_EQ(wheelSpeed(0.5f, 100), 18);
  EXPECT_EQ(wheelSpeed(0.5f, -100), -18);
  struct Case { float raw, shown; };
  // Halves go to the even neighbour, so 2.5 shows 2 but 3.5 shows 4, and -2.5 shows -2.
  for (Case c : {Case{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}})
    EXPECT_EQ(speedReadout(c.raw), c.shown) << c.raw;
}

// Within a gear the pitch climbs from 1 at the lower bound towards 2 at the upper one: 60 lies
// between 40 and 80, giving 1 + 20 / 40 = 1.5, and 119 gives 1 + 39 / 40 = 1.975. The upper bound
// is outside the gear, so 120 finds none.
TEST(CarReadings, PitchRisesThroughEachGearAndStaysWhereNoGearFits) {
  const std::vector<int> gears{40, 80, 120};
  struct Case { std::vector<int> gears; float speed; std::optional<float> pitch; };
  const Case cases[] = {
      {gears, 20, 1.5f}, {gears, 60, 1.5f}, {gears, 119, 1.975f}, {gears, 0, 1.0f},
      {gears, 120, std::nullopt},     // beyond the last gear
      {{}, 10, std::nullopt},         // no gears at all
      {{0, 40}, -5, std::nullopt},    // a first gear of no width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    auto p = gearPitch(c.gears, c.speed);
    // A mismatch ends the test here, so the expected pitch below is not read from an empty
    // optional.
    ASSERT_EQ(p.has_value(), c.pitch.has_value());
    if (p) {
      EXPECT_NEAR(*p, *c.pitch, 1e-5f);
    }
  }
}

// A car of four wheels on flat ground: front wheels steer, rear wheels drive and brake. The
// speed read-out is set by the test (no `dataWheel`).
template <class Wheel>
struct Car {
  // The engine is declared first because the references below are initialised from it in
  // declaration order; root must likewise precede the components added to it.
  Engine engine;
  Input& input = engine.service<Input>();
  SceneObject& root = engine.world().create("Car");
  RigidBody& body = root.addComponent<RigidBody>();
  CarControleScript& car = root.addComponent<CarControleScript>();
  // Both lists are filled in the same loop, so an index means the same wheel in each: 0 and 1 are
  // in front, 2 and 3 at the rear.
  std::vector<Wheel*> wheels;
  std::vector<WheelCollider*> colliders;

  Car() {
    engine.world().create("Ground").addComponent<PlaneCollider>();
    body.setMass(60);
    root.transform().setPosition({0, 0.6f, 0});
    auto& box = root.addComponent<BoxCollider>();
    // With its centre at 0.4, the box spans 0.15 to 0.65 above the root, which keeps it higher
    // than the wheels' mounting points.
    box.setSize({1.7f, 0.5f, 3.8f});
    box.setCenter({0, 0.4f, 0});
    const float places[4][2] = {{-0.8f, 1.2f}, {0.8f, 1.2f}, {-0.8f, -1.2f}, {0.8f, -1.2f}};
    for (int i = 0; i < 4; ++i) {
      SceneObject& o = engine.world().create("Wheel" + std::to_string(i), &root);
      o.transform().setLocalPosition({places[i][0], 0, places[i][1]});
      auto& collider = o.addComponent<WheelCollider>();
      collider.radius = 0.35f;
      collider.suspensionDistance = 0.2f;
      collider.suspensionSpring = 3000;
      collider.suspensionDamper = 300;
      // The curve is fetched, changed and set again as a whole. The hand brake test expects this
      // 0.8 back once the brake is released.
      FrictionCurve side = collider.sidewaysFriction();
      side.stiffness = 0.8f;
      collider.setSidewaysFriction(side);
      auto& w = o.addComponent<Wheel>();
      w.typeOfWheel = i < 2 ? Steer : Motor;
      w.handBreakable = i >= 2;
      wheels.push_back(&w);
      colliders.push_back(&collider);
    }
    // This frame runs before any test body, so whatever a test adds or assigns comes after the
    // world's first frame.
    engine.runFrame();
  }
  WheelCollider& rear() { return *colliders[2]; }
  WheelCollider& front() { return *colliders[0]; }
};

// The rows run in order on one car. The last one relies on that: a single finger must leave the
// unbraked, forward state set by the row before it, even though the speed is 30 again.
TEST(WheelScriptAndroid, TwoFingersBrakeAMovingCarAndReverseAStoppedOne) {
  Car<WheelScriptAndroid> c;
  std::vector<Touch> two{{1, 100, 100, Touch::Phase::Stationary}, {2, 300, 100, Touch::Phase::Stationary}};
  struct Case { float speed; size_t fingers; bool braked; float acceleration; float motor; };
  const Case cases[] = {
      {30, 2, true, 0.7f, 0},       // moving: brakes, no drive
      {0, 2, false, -0.7f, -35},    // stopped: backs off with 0.7 of the torque
      {0, 0, false, 0.7f, 35},      // no finger: forward again
      {30, 1, false, 0.7f, 35},     // one finger changes nothing
  };
  c.car.maxTorque = 50;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.speed << " with " << k.fingers << " fingers");
    c.car.currentSpeed = k.speed;
    c.input.setTouches(k.fingers == 2 ? two
                       : k.fingers == 1 ? std::vector<Touch>{two[0]}
                                        : std::vector<Touch>{});
    c.input.setButton("Jump", false);
    // The wheels are updated by hand rather than by an engine frame. TorqueControle then turns
    // acceleration into torque, 50 * -0.7 = -35 when backing off; in the first row the
    // acceleration is still 0.7, but the brake holds the torque at 0.
    for (auto* w : c.wheels) w->onFrame();
    EXPECT_EQ(c.car.braked, k.braked);
    EXPECT_FLOAT_EQ(c.wheels[2]->acceleration, k.acceleration);
    c.wheels[2]->TorqueControle();
    EXPECT_FLOAT_EQ(c.rear().motorTorque, k.motor);
  }
}

// The angle falls in a straight line from 10 at rest to 1 at 50 u/s and stays there: at 25 it is
// 10 - 9 * 25 / 50 = 5.5, and at 80 still 1. Phone and desktop must agree, although one reads the
// tilt and the other the axis.
TEST(WheelScript, SteersByTheTiltOrTheAxisNarrowingWithSpeed) {
  struct Case { float speed; float input; bool invert; float angle; };
  const Case cases[] = {
      {0, 1, false, 10}, {0, -1, false, -10}, {0, 1, true, -10},
      {25, 1, false, 5.5f}, {50, 1, false, 1}, {80, 1, false, 1},
  };
  Car<WheelScriptAndroid> phone;
  Car<WheelScriptPC> desktop;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.speed << " u/s, input " << k.input);
    phone.input.setAcceleration({k.input, -1, 0});
    desktop.input.setAxis("Horizontal", k.input);
    // Steering takes its speed from the body's velocity, not from the car's currentSpeed, so the
    // velocity is what each row sets.
    phone.body.setVelocity({0, 0, k.speed});
    desktop.body.setVelocity({0, 0, k.speed});
    phone.wheels[0]->invertSteer = desktop.wheels[0]->invertSteer = k.invert;
    phone.wheels[0]->SteerControle();
    desktop.wheels[0]->SteerControle();
    EXPECT_NEAR(phone.front().steerAngle, k.angle, 1e-4f);
    EXPECT_NEAR(desktop.front().steerAngle, k.angle, 1e-4f);
  }
}

// With a zero lowestSteerAtSpeed, dividing the speed by it would give 0 / 0 at rest, which is NaN.
// The expected result is the full 10 at rest and the narrowest angle, 1, at any forward speed,
// here 10.
TEST(WheelScript, ACarWithoutASteeringSpeedSteersWithoutNaN) {
  Car<WheelScriptPC> c;
  c.car.lowestSteerAtSpeed = 0;
  c.input.setAxis("Horizontal", 1);
  for (float speed : {0.0f, 10.0f}) {
    c.body.setVelocity({0, 0, speed});
    c.wheels[0]->SteerControle();
    EXPECT_FALSE(std::isnan(c.wheels[0]->speedFactor));
    EXPECT_NEAR(c.front().steerAngle, speed > 0 ? 1 : 10, 1e-4f);
  }
}

TEST(WheelScript, TheHandBrakeLocksTheRearWheelsAndReleasesThem) {
  Car<WheelScriptPC> c;
  c.car.currentSpeed = 30;
  c.car.braked = true;
  // A torque is set beforehand so that the 0 expected below shows the brake cutting the drive, not
  // a wheel that had none.
  c.rear().motorTorque = 40;
  c.wheels[2]->HandBrake();
  EXPECT_EQ(c.rear().brakeTorque, c.car.maxBrakeTorque);
  EXPECT_EQ(c.rear().motorTorque, 0);
  EXPECT_EQ(c.rear().sidewaysFriction().extremumValue, 300);
  EXPECT_FLOAT_EQ(c.rear().sidewaysFriction().stiffness, 0.085f);  // slipping while it slides
  EXPECT_FLOAT_EQ(c.rear().forwardFriction().stiffness, 0.05f);

  // Releasing must undo each change made by braking, including the sideways stiffness, which has
  // to return to the value the collider had before.
  c.car.braked = false;
  c.wheels[2]->HandBrake();
  EXPECT_EQ(c.rear().brakeTorque, 0);
  EXPECT_EQ(c.rear().sidewaysFriction().extremumValue, 10000);
  EXPECT_FLOAT_EQ(c.rear().sidewaysFriction().stiffness, 0.8f);  // its own again

  // Reversing, the front wheels slip; the desktop brakes while no throttle is held.
  c.car.currentSpeed = -5;
  c.wheels[0]->ReverseSlip();
  EXPECT_FLOAT_EQ(c.front().sidewaysFriction().stiffness, 0.085f);
  c.input.setAxis("Vertical", 0);
  c.engine.runFrame();
  EXPECT_EQ(c.front().brakeTorque, c.car.decellarationSpeed);
  c.input.setAxis("Vertical", 1);
  c.engine.runFrame();
  EXPECT_EQ(c.front().brakeTorque, 0);
}

TEST(CarControleScript, BackLightsFollowTheSpeedAndTheThrottle) {
  Car<WheelScriptPC> c;
  SceneObject& lights = c.engine.world().create("BackLight", &c.root);
  auto& renderer = lights.addComponent<MeshRenderer>();
  // One object carries all three materials as components; the checks compare their addresses, so
  // their looks don't matter.
  SceneObject& looks = c.engine.world().create("Looks");
  Material& idle = looks.addComponent<Material>();
  Material& brake = looks.addComponent<Material>();
  Material& reverse = looks.addComponent<Material>();
  c.car.backLightObject = Ref<SceneObject>(&lights);
  c.car.idleLightMaterial = Ref<Material>(&idle);
  c.car.brakeLightMaterial = Ref<Material>(&brake);
  c.car.reverseLightMaterial = Ref<Material>(&reverse);
  // The fixture has already run a frame without these references, so onStart is called by hand
  // once they are set.
  c.car.onStart();
  struct Case { float speed; float throttle; Material* look; };
  // Throttle against the direction of travel means braking, whichever way the car rolls. Both
  // negative means reversing; both positive, or a standing car, leaves the idle look.
  const Case cases[] = {{10, -1, &brake}, {-10, 1, &brake}, {-10, -1, &reverse},
                        {10, 1, &idle}, {0, -1, &idle}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.speed << ", throttle " << k.throttle);
    c.car.currentSpeed = k.speed;
    c.input.setAxis("Vertical", k.throttle);
    c.car.BackLight();
    EXPECT_EQ(renderer.material(), k.look);
  }
  c.car.braked = true;  // the braking wheels own the light
  c.car.currentSpeed = 10;
  c.input.setAxis("Vertical", 1);
  c.car.BackLight();
  EXPECT_EQ(renderer.material(), &idle);
}

// The pointer sweeps 270 degrees from -90, so 75 of 150 gives -90 + 270 * 0.5 = 45. Reversing
// counts by its size and anything past the top stops at 180. With a top speed of 0, rest still
// gives -90 and any movement the full 180.
TEST(CarControleScript, TheSpeedometersPointerSweepsFromRestToTopSpeedWithoutNaN) {
  Car<WheelScriptPC> c;
  struct Case { float top, speed, angle; };
  const Case cases[] = {{150, 0, -90}, {150, 75, 45}, {150, -150, 180}, {150, 300, 180},
                        {0, 0, -90}, {0, 20, 180}};
  for (const Case& k : cases) {
    c.car.topSpeed = k.top;
    c.car.currentSpeed = k.speed;
    EXPECT_FLOAT_EQ(c.car.pointerAngle(), k.angle) << k.top << " " << k.speed;
  }
  c.car.currentSpeed = 75;
  c.car.topSpeed = 150;
  c.car.speedOMeterDial = "dial";
  c.car.speedOMeterPointer = "pointer";
  // The size is set before the frame whose items are read. The dial starts 300 in from the right
  // and bottom edges, 1280 - 300 = 980 and 720 - 300 = 420, and the pointer turns about a point
  // 150 further in each way.
  c.engine.service<Overlay>().setScreenSize(1280, 720);
  c.engine.runFrame();
  auto items = c.engine.service<Overlay>().items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].rect.x, 980);
  EXPECT_EQ(items[0].rect.y, 420);
  EXPECT_EQ(items[1].text, "pointer");
  EXPECT_EQ(items[1].pivotX, 1130);
  EXPECT_EQ(items[1].pivotY, 570);
}

// Holds a phone car with nitro and a fixed swipe start at (640, 600). Member order matters, since
// nitro is added to c's root.
struct Nitro {
  Car<WheelScriptAndroid> c;
  CarControleNitro& nitro = c.root.addComponent<CarControleNitro>();
  Nitro() {
    nitro.initTouchPos = {640, 600};
    c.engine.runFrame();
  }
  // The touch is cleared without running another frame, so the checks after a call still see the
  // state of the swipe's own frame.
  void swipeTo(float x, float y) {
    c.input.setTouches({{1, x, y, Touch::Phase::Ended}});
    c.engine.runFrame();
    c.input.setTouches({});
  }
};

// Screen y grows downwards, so an upward swipe has a negative y. Swipes are measured from the same
// start: 10 pixels up yields the direction (0, -1) but no boost, while (10, -150) is long and
// steep enough. The torque must drop back on the next swipe that doesn't qualify.
TEST(CarControleNitro, AnUpwardSwipeBoostsForItsFrameAndAShortOneDoesNot) {
  Nitro n;
  float before = n.nitro.nitroVolume;
  n.swipeTo(640, 590);  // 10 pixels up: too short
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxTorque);
  EXPECT_NEAR(n.nitro.touchFacing.y, -1, 1e-6f);

  n.swipeTo(650, 450);  // well up, a little right
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxNitroAccelaration);
  EXPECT_EQ(n.c.car.maxTorque, n.nitro.maxNitroAccelaration);
  EXPECT_EQ(n.nitro.carTorque, n.nitro.maxNitroAccelaration);
  // Below the cap, the short swipe's frame adds 1 to the reserve; the boost's frame must spend
  // instead of adding, or the total would reach before + 2.
  EXPECT_LT(n.nitro.nitroVolume, before + 1);

  n.swipeTo(400, 500);  // mostly sideways
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxTorque);

  n.swipeTo(640, 600);  // ends where it began: no direction, no NaN
  EXPECT_EQ(n.nitro.touchFacing, (Vec2{0, 0}));
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxTorque);
}

// From 80, ten frames give 90 and thirty more stop at 100 instead of 120. Of the 200 frames at the
// end, 95 empty the reserve, and it must still read 0 after the rest with the key held.
TEST(CarControleNitro, TheReserveRefillsByOneAFrameToItsCapAndEmptiesWhileZIsHeld) {
  Nitro n;
  n.nitro.nitroVolume = 80;
  n.c.engine.runFrames(10);
  EXPECT_EQ(n.nitro.nitroVolume, 90);
  n.c.engine.runFrames(30);
  EXPECT_EQ(n.nitro.nitroVolume, 100);

  n.c.input.setKey("z", true);
  n.c.engine.runFrame();  // read now, boosting from the next frame
  n.c.engine.runFrames(5);
  EXPECT_EQ(n.nitro.nitroVolume, 95);
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxNitroAccelaration);
  n.c.engine.runFrames(200);
  EXPECT_EQ(n.nitro.nitroVolume, 0);  // spent: no boost until it refills
  EXPECT_EQ(n.nitro.currentTorque, n.nitro.maxTorque);
}

TEST(TochScript, TheYKeyAndTheHeldBrakeButtonBrake) {
  Car<WheelScriptPC> c;
  auto& touch = c.root.addComponent<TochScript>();
  // The button covers x from 20 to 180 and y from 560 to 700, so the pointer at (100, 600) lies
  // inside it. It is released at the same spot, so only letting go can end the braking.
  touch.buttonBrake = {20, 560, 160, 140};
  auto& overlay = c.engine.service<Overlay>();
  c.engine.runFrame();
  c.car.braked = false;
  c.input.setKey("y", true);
  c.engine.runFrame();
  EXPECT_TRUE(c.car.braked);
  c.input.setKey("y", false);
  overlay.setPointer(true, 100, 600);
  c.engine.runFrames(2);
  EXPECT_TRUE(c.car.braked);
  overlay.setPointer(false, 100, 600);
  c.engine.runFrames(2);
  EXPECT_FALSE(c.car.braked);
}

TEST(CarControleScript, EachContactOfACollisionSoundsAKnockThatRemovesItself) {
  Car<WheelScriptPC> c;
  registerGameTypes(c.engine.types());
  c.car.collisionSound = "collision_sound";
  SceneObject& wall = c.engine.world().create("Wall");
  wall.transform().setPosition({0, 1, 4});
  wall.addComponent<BoxCollider>().setSize({6, 2, 1});
  c.input.setAxis("Vertical", 1);
  // Knocks hang under the car's root. Those already marked destroyed may still be listed among the
  // children, so they are left out of the count.
  auto knocks = [&] {
    size_t n = 0;
    for (size_t i = 0; i < c.root.childCount(); ++i)
      if (c.root.child(i).name() == "collision_sound" && !c.root.child(i).isDestroyed()) ++n;
    return n;
  };
  ASSERT_TRUE(c.engine.runUntil([&] { return knocks() > 0; }, 5)) << "no knock at the wall";
  SceneObject* knock = nullptr;
  for (size_t i = 0; i < c.root.childCount(); ++i)
    if (c.root.child(i).name() == "collision_sound") knock = &c.root.child(i);
  ASSERT_TRUE(knock);
  EXPECT_TRUE(knock->getComponent<AudioSource>()->isPlaying());
  EXPECT_LT(angleBetween(knock->transform().rotation(), Quat::identity()), 1e-3f);
  // The wall is centred at z = 4 and is 1 thick, so its near face is at 3.5.
  EXPECT_NEAR(knock->transform().position().z, 3.5f, 0.2f);  // on the wall's face
  // The Ref turns empty when its object is destroyed, whereas the raw pointer would dangle, so
  // only the Ref is used after the run.
  Ref<SceneObject> first(knock);
  c.engine.runFor(1.5f);
  EXPECT_FALSE(first) << "the knock outlives its second";
}

TEST(LapTimer, CountsGameSecondsAndShowsThem) {
  Engine engine;
  auto& lap = engine.world().create("Timer").addComponent<LapTimer>();
  // 50 frames of 0.02 s add up to 1 s; the tolerance allows for float error in the sum.
  engine.runFrames(50, 0.02f);
  EXPECT_NEAR(lap.timer, 1.0f, 1e-4f);
  auto items = engine.service<Overlay>().items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, "Time : 1.00");
  EXPECT_EQ(items[0].rect.y, 110);
}

}  // namespace
