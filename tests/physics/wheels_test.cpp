/*
 * Checks wheel colliders under a light car against hand calculation: spring load, drive and
 * braking, tyre grip, steering and the choice of ground. The tests write motor torque, brake
 * torque and steer angle straight to the wheels, let the engine run, and read back ground hits,
 * rpm and the body's motion. Wheels 0 and 1 are the steered front pair, and 2 and 3 the driven
 * rear pair. Most tests share a car that has already settled, while the grip test builds a new
 * world for each case.
 */
#include <gtest/gtest.h>

#include "physics/physics_fixture.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

class Wheels : public ::testing::Test {
 protected:
  Wheels() {
    ground = &makeGround(engine);
    car = makeLightCar(engine);
    // Lets the car drop onto its springs and come to rest, so that the tests start from a steady
    // load.
    engine.runFor(1.5f);
  }

  float forwardSpeed() const { return dot(car.body->velocity(), car.root->transform().forward()); }
  // Takes a pointer to a member, so one helper can set any float field on all the wheels.
  void setAll(float WheelCollider::*field, float value) {
    for (WheelCollider* w : car.wheels) w->*field = value;
  }

  Engine engine;
  SceneObject* ground = nullptr;
  Car car;
};

TEST_F(Wheels, CarRestsOnItsSpringsWithEachWheelCarryingItsShare) {
  // A quarter of the weight of 1000 kg, 2452.5 N.
  float share = 1000 * 9.81f / 4;
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_EQ(&hit.collider->object(), ground);
    EXPECT_NEAR(hit.force, share, share * 0.05f);
    EXPECT_NEAR(hit.point.y, 0, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    EXPECT_NEAR(hit.forwardDir.z, 1, 1e-3f);
    EXPECT_NEAR(hit.sidewaysDir.x, 1, 1e-3f);
  }
  // The spring's compression holds the weight: mount 0.6 up, wheel radius 0.35, travel 0.25.
  float compression = share / 40000;
  // 2452.5 / 40000 is a compression of 0.061, so the root rests 0.061 below zero.
  EXPECT_NEAR(car.root->transform().position().y, 0.35f + 0.25f - compression - 0.6f, 0.01f);
  EXPECT_LT(car.body->velocity().length(), 0.01f);
}

TEST_F(Wheels, ACarLeaningOnItsSpringsDoesNotCreep) {
  // Weight toward the front compresses the front springs more, so the body stands pitched.
  car.body->setCenterOfMass({0, 0.55f, 0.9f});
  engine.runFor(1);
  Vec3 start = car.root->transform().position();
  // Makes sure that the car really leans, since a level one would prove nothing about creeping.
  ASSERT_LT(car.root->transform().forward().y, -0.005f) << "nose down";
  engine.runFor(5);
  EXPECT_LT(distance(car.root->transform().position(), start), 0.02f);
}

TEST_F(Wheels, MotorDrivesTheRpmFollowsTheGroundAndBrakesStop) {
  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 400;
  engine.runFor(3);
  float v = forwardSpeed();
  // 800 N·m at 0.35 m on 1 t: about 2.3 units per second squared.
  EXPECT_NEAR(v, 3 * 800 / 0.35f / 1000, 0.6f);
  // Speed over the wheel's circumference gives turns per second, times 60 for rpm: 6.86 / 2.2 * 60
  // is about 187. The undriven front wheels must match it as well, because the ground turns them.
  float rolling = v / (2 * kPi * 0.35f) * 60;
  for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), rolling, rolling * 0.02f);
  EXPECT_NEAR(car.root->transform().position().x, 0, 0.01f);

  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 0;
  // Four wheels at 400 make 1600 N·m, a deceleration of 4.57. From 6.86 units a second the car
  // stands after 1.5 seconds and about 5.1 units, well inside the three seconds given.
  setAll(&WheelCollider::brakeTorque, 400);
  float start = car.root->transform().position().z;
  engine.runFor(3);
  EXPECT_LT(std::abs(forwardSpeed()), 0.01f);
  // 1.6 kN·m over 0.35 m on 1 t, within the tyres' grip: v²/2a.
  EXPECT_NEAR(car.root->transform().position().z - start, v * v / (2 * 1600 / 0.35f / 1000), 0.5f);
  for (WheelCollider* w : car.wheels) EXPECT_NEAR(w->rpm(), 0, 0.5f);
}

TEST_F(Wheels, FrictionStiffnessDecidesGrip) {
  struct Case {
    const char* name;
    float forwardStiffness, sidewaysStiffness;
    bool slides, spins;
  };
  const Case cases[] = {
      {"grippy", 1, 1, false, false},
      {"ice sideways", 1, 0.02f, true, false},
      {"ice forward", 0.02f, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world of its own for each case, so the slide in one can't affect the next.
    Engine e;
    makeGround(e);
    Car k = makeLightCar(e);
    for (WheelCollider* w : k.wheels) {
      // The curve is a copy, so a change takes effect only when it is handed back to the wheel.
      // Reading it first keeps its other values.
      FrictionCurve f = w->forwardFriction();
      f.stiffness = c.forwardStiffness;
      w->setForwardFriction(f);
      FrictionCurve s = w->sidewaysFriction();
      s.stiffness = c.sidewaysStiffness;
      w->setSidewaysFriction(s);
    }
    e.runFor(1);
    EXPECT_EQ(k.wheels[0]->forwardFriction().stiffness, c.forwardStiffness);
    EXPECT_EQ(k.wheels[0]->sidewaysFriction().extremumSlip, 0.2f) << "the other values are kept";
    // Thrown sideways at 4 units a second while the motor pulls.
    k.body->setVelocity({4, 0, 0});
    k.wheels[2]->motorTorque = k.wheels[3]->motorTorque = 300;
    e.runFor(1);
    WheelHit hit;
    ASSERT_TRUE(k.wheels[2]->getGroundHit(hit));
    // Compares the outcome with the expected flag, so the line fails both when a grippy tyre
    // slides and when an icy one holds.
    EXPECT_EQ(std::abs(hit.sidewaysSlip) > 1.5f, c.slides) << hit.sidewaysSlip;
    EXPECT_EQ(hit.forwardSlip > 0.5f, c.spins) << hit.forwardSlip;
    EXPECT_EQ(std::abs(k.body->velocity().x) > 2, c.slides) << k.body->velocity().x;
    // With grip, 600 N·m gives about 1.7 units a second after one second. Staying below 1 means
    // that the wheels spun instead of pushing.
    EXPECT_EQ(k.body->velocity().z < 1, c.spins) << k.body->velocity().z;
  }
}

TEST_F(Wheels, PositiveSteerTurnsRightAndTheYawReadsInTheUsualRange) {
  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 200;
  engine.runFor(1);
  car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 20;
  engine.runFor(2);
  float yaw = car.root->transform().rotation().yaw();
  EXPECT_GT(yaw, 10);
  EXPECT_LT(yaw, 180);
  EXPECT_GT(car.root->transform().position().x, 0.5f);
  // Turning back left past straight ahead reads just below 360, never negative.
  car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = -20;
  // The yaw was between 10 and 180 before, so a reading above 300 can only come from passing zero.
  // 350 stands for 10 degrees to the left.
  EXPECT_TRUE(engine.runUntil([&] {
    float y = car.root->transform().rotation().yaw();
    return y > 300 && y < 350;
  }, 6));
}

// A wheel meets whatever solid lies under it, static or a body, as the world changes round it,
// and never a trigger volume.
TEST_F(Wheels, EachWheelStandsOnTheSolidUnderItButNeverOnATriggerVolume) {
  // Null means that the wheel touches nothing. The returned object belongs to the world, so it
  // stays valid after the local hit is gone.
  auto groundOf = [](const WheelCollider* w) -> const SceneObject* {
    WheelHit hit;
    return w->getGroundHit(hit) ? &hit.collider->object() : nullptr;
  };
  // Large enough to cover all four wheels, so any wheel that took a trigger for ground would name
  // it.
  makeStaticBox(engine, "Zone", {0, 0.3f, 0}, {4, 0.6f, 6}, true);
  SceneObject& kerb = makeStaticBox(engine, "Kerb", {-0.8f, 0.025f, 1.3f}, {0.6f, 0.05f, 0.6f}).object();
  RigidBody& platform = makeBox(engine, "Platform", {0.8f, 0.025f, -1.3f}, {0.6f, 0.05f, 0.6f});
  // Kinematic, so the wheel's load can't push the platform away.
  platform.setKinematic(true);
  engine.runFor(0.1f);
  EXPECT_EQ(groundOf(car.wheels[0]), &kerb);
  EXPECT_EQ(groundOf(car.wheels[1]), ground);
  EXPECT_EQ(groundOf(car.wheels[2]), ground);
  EXPECT_EQ(groundOf(car.wheels[3]), &platform.object());

  // Both supports vanish between steps, and the wheels must find the ground again instead of
  // keeping the old hit.
  platform.object().setActive(false);
  kerb.setActive(false);
  engine.runFor(0.1f);
  for (WheelCollider* w : car.wheels) EXPECT_EQ(groundOf(w), ground) << w->object().name();
}

// A wheel's steered heading is kept from step to step while its steer angle stays; a wheel
// turned on its body and mounted again (the body rebuilt) rolls along its new forward at once.
TEST_F(Wheels, AWheelTurnedOnItsBodyAndMountedAgainRollsAlongItsNewForward) {
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
  EXPECT_NEAR(hit.forwardDir.z, 1, 1e-3f);
  car.wheels[0]->transform().setLocalEulerAngles({0, 90, 0});
  // The mass is the one the car already has. The call is there for the rebuild, not for a change
  // of weight.
  car.body->setMass(1000);
  engine.runFor(0.05f);
  ASSERT_TRUE(car.wheels[0]->getGroundHit(hit));
  EXPECT_NEAR(hit.forwardDir.x, 1, 1e-3f);
  // The wheel that wasn't turned keeps its heading through the same rebuild.
  ASSERT_TRUE(car.wheels[1]->getGroundHit(hit));
  EXPECT_NEAR(hit.forwardDir.z, 1, 1e-3f);
}

TEST_F(Wheels, AWheelInTheAirSpinsUnderTorqueAndStopsUnderBrake) {
  // Lifted clear of the ground with gravity off and no speed, so that it stays in the air for the
  // whole test.
  car.root->transform().setPosition({0, 5, 0});
  car.body->setUseGravity(false);
  car.body->setVelocity({});
  engine.runFor(0.1f);
  EXPECT_FALSE(car.wheels[2]->isGrounded());
  car.wheels[2]->motorTorque = 50;
  engine.runFor(0.5f);
  EXPECT_GT(car.wheels[2]->rpm(), 100);
  car.wheels[2]->motorTorque = 0;
  car.wheels[2]->brakeTorque = 50;
  engine.runFor(1);
  // Exactly zero: the brake has to hold the wheel at rest and not drive it backwards past it.
  EXPECT_EQ(car.wheels[2]->rpm(), 0);
}

}  // namespace
