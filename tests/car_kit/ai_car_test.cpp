/*
 * Checks how a computer-driven car collects its waypoints, steers and drives along them, and how
 * brake zones, wheel models and the detector behave. The AiCar fixture builds a car whose parts
 * are wired by hand. Most tests set fields such as the speed and call a single step directly,
 * without running a frame, so nothing else overwrites what they set. The path has to be gathered
 * with GetPath before GetSteer can head for a waypoint. The brake zone and the car work together
 * through the car's flags: the zone sets them, and the driving and the brake light follow.
 */
#include <gtest/gtest.h>

#include "car_kit/ai_brake_sector.h"
#include "car_kit/ai_car_script.h"
#include "car_kit/ai_wheel_coillider.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

using namespace citybus;

namespace {

// An AI car at the origin facing +Z, its four wheel colliders, and a waypoint group.
struct AiCar {
  // Declared first because the references below are made from its world, and so also destroyed
  // last.
  Engine engine;
  SceneObject& root = engine.world().create("AICar");
  AICarScript& ai = root.addComponent<AICarScript>();
  SceneObject& group = engine.world().create("Path");
  // Indexes 0 and 1 are the front wheels, 2 and 3 the rear ones; the tests rely on this order.
  WheelCollider* wheels[4] = {};

  AiCar() {
    // The brake zone passes over a car without this tag.
    root.setTag("AI");
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i)
      wheels[i] = &engine.world().create(names[i], &root).addComponent<WheelCollider>();
    ai.wheelFL = Ref<WheelCollider>(wheels[0]);
    ai.wheelFR = Ref<WheelCollider>(wheels[1]);
    ai.wheelRL = Ref<WheelCollider>(wheels[2]);
    ai.wheelRR = Ref<WheelCollider>(wheels[3]);
    ai.pathGroup = Ref<SceneObject>(&group);
  }
  // Adds a waypoint at a place in the world, wherever the group stands, below the group unless
  // another parent is given. GetPath must be called after the last one is added.
  SceneObject& waypoint(const std::string& name, Vec3 at, SceneObject* under = nullptr) {
    SceneObject& w = engine.world().create(name, under ? under : &group);
    w.transform().setPosition(at);
    return w;
  }
};

// The group itself takes index 0, which is why the tests below start at index 1 to head for a real
// waypoint. A1 comes before B, as a waypoint's children precede its next sibling.
TEST(AICarScript, TheWaypointsAreTheGroupFirstThenItsDescendantsInOrder) {
  AiCar c;
  SceneObject& a = c.waypoint("A", {0, 0, 50});
  c.waypoint("A1", {0, 0, 60}, &a);
  c.waypoint("B", {0, 0, 70});
  c.ai.GetPath();
  std::vector<std::string> names;
  for (const auto& w : c.ai.path) names.push_back(w->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Path", "A", "A1", "B"}));
}

TEST(AICarScript, SteersByTheWaypointsShareToTheSide) {
  struct Case { Vec3 at; float steer; };
  // The angle is 15 degrees times the sideways part of the distance: for (10, 0, 10) that is 10 /
  // 14.14, so about 10.6. A waypoint right under the car has no distance to divide by and must
  // give 0, not NaN.
  const Case cases[] = {{{10, 0, 0}, 15}, {{-10, 0, 0}, -15}, {{0, 0, 10}, 0},
                        {{10, 0, 10}, 15 * 0.70710678f}, {{0, 0, 0}, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.at.x << ", " << k.at.z);
    AiCar c;
    c.group.transform().setPosition({0, 0, 500});
    c.waypoint("W", k.at);
    c.ai.GetPath();
    // These points all lie within reach, so the call also moves on to the next index, but the
    // angle it leaves on the wheels is still the one for W.
    c.ai.currentPathObj = 1;
    c.ai.GetSteer();
    EXPECT_NEAR(c.wheels[0]->steerAngle, k.steer, 1e-4f);
    EXPECT_NEAR(c.wheels[1]->steerAngle, k.steer, 1e-4f);
    EXPECT_FALSE(std::isnan(c.wheels[0]->steerAngle));
  }
}

TEST(AICarScript, MovesOnWithinReachAndAfterTheLastHeadsForTheGroupAgain) {
  AiCar c;
  c.group.transform().setPosition({0, 0, 300});
  c.waypoint("Near", {0, 0, 20});
  // Half a unit beyond the reach of 20, so the second call must stay on it.
  c.waypoint("Far", {0, 0, 20.5f});
  c.ai.GetPath();
  c.ai.currentPathObj = 1;
  c.ai.GetSteer();
  EXPECT_EQ(c.ai.currentPathObj, 2) << "20 units away counts as reached";
  c.ai.GetSteer();
  EXPECT_EQ(c.ai.currentPathObj, 2) << "20.5 does not";
  // One unit forward brings Far to 19.5 units, within reach, and the index wraps to 0.
  c.root.transform().setPosition({0, 0, 1});
  c.ai.GetSteer();
  EXPECT_EQ(c.ai.currentPathObj, 0) << "after the last, the group's own place";
}

TEST(AICarScript, DrivesItsRearWheelsUpToTheTopSpeedAndBrakesAboveIt) {
  struct Case { float speed; bool inSector; float motor, brake; };
  // The top speed of 150 still drives; only above it does the motor give way to a brake of 10.
  const Case cases[] = {{151, false, 0, 10}, {150, false, 50, 0}, {20, false, 50, 0},
                        {151, true, 7, 3}};  // a zone's car is left as the zone set it
  for (const Case& k : cases) {
    SCOPED_TRACE(k.speed);
    AiCar c;
    // The odd starting values show which wheels were written: a wheel left alone keeps 7 and 3.
    for (WheelCollider* w : c.wheels) w->motorTorque = 7, w->brakeTorque = 3;
    c.ai.currentSpeed = k.speed;
    c.ai.inSector = k.inSector;
    c.ai.driveRearWheels();
    for (int i = 2; i < 4; ++i) {
      EXPECT_EQ(c.wheels[i]->motorTorque, k.motor);
      EXPECT_EQ(c.wheels[i]->brakeTorque, k.brake);
    }
    EXPECT_EQ(c.wheels[0]->motorTorque, 7) << "the front wheels only steer";
  }
}

// Frames are really run here, so the car's own start and updates have to cope with the missing
// group. The starting angle of 4 would change if it steered.
TEST(AICarScript, WithoutAPathGroupItNeitherSteersNorDrives) {
  AiCar c;
  c.ai.pathGroup = {};
  c.wheels[0]->steerAngle = 4;
  c.engine.runFrames(3);
  EXPECT_TRUE(c.ai.path.empty());
  EXPECT_EQ(c.wheels[0]->steerAngle, 4);
  EXPECT_EQ(c.wheels[2]->motorTorque, 0);
}

TEST(AIBrakeSector, HoldsACarAboutItsSpeedAndLetsItGoAtTheExit) {
  AiCar c;
  // The zone is handed this collider directly, so no physics contact is needed.
  auto& body = c.root.addComponent<BoxCollider>();
  SceneObject& light = c.engine.world().create("BrakeLight", &c.root);
  auto& lamp = light.addComponent<MeshRenderer>();
  Material& off = c.engine.world().create("Off").addComponent<Material>();
  Material& on = c.engine.world().create("On").addComponent<Material>();
  c.ai.breakingMesh = Ref<Renderer>(&lamp);
  c.ai.idleBreakLight = Ref<Material>(&off);
  c.ai.activeBreakLight = Ref<Material>(&on);
  auto& zone = c.engine.world().create("Zone").addComponent<AIBrakeSector>();
  zone.minCarSpeed = 30;
  zone.maxBreakTorque = 60;

  struct Case { float speed; bool inSector; float brake; };
  // Below 30 the zone releases the brake but still marks the car as braking; from exactly 30 on it
  // applies its full torque.
  for (const Case& k : {Case{29, false, 0}, Case{30, true, 60}, Case{45, true, 60}}) {
    SCOPED_TRACE(k.speed);
    c.ai.currentSpeed = k.speed;
    zone.onTriggerStay(body);
    EXPECT_EQ(c.ai.inSector, k.inSector);
    EXPECT_TRUE(c.ai.isBreaking);
    EXPECT_EQ(c.wheels[2]->brakeTorque, k.brake);
    EXPECT_EQ(c.wheels[3]->brakeTorque, k.brake);
  }
  // The light follows isBreaking only when this is called, so it is called again after the exit.
  c.ai.BreakingEffect();
  EXPECT_EQ(lamp.material(), &on);
  zone.onTriggerExit(body);
  EXPECT_FALSE(c.ai.inSector);
  EXPECT_FALSE(c.ai.isBreaking);
  EXPECT_EQ(c.wheels[2]->brakeTorque, 0);
  c.ai.BreakingEffect();
  EXPECT_EQ(lamp.material(), &off);

  // Untagged, or tagged without a car on its root: not the zone's business.
  c.ai.currentSpeed = 50;
  // At a speed of 50 the zone would brake a tagged car, so the unchanged flag shows that the tag
  // decides.
  c.root.setTag("Untagged");
  zone.onTriggerStay(body);
  EXPECT_FALSE(c.ai.isBreaking);
  SceneObject& stray = c.engine.world().create("Stray");
  stray.setTag("AI");
  auto& strayBox = stray.addComponent<BoxCollider>();
  // Nothing is compared afterwards: both calls have only to get by without a car script.
  zone.onTriggerStay(strayBox);
  zone.onTriggerExit(strayBox);
}

TEST(AIWheelCoillider, TheModelSteersWithItsColliderAndSitsOnTheGround) {
  Engine engine;
  engine.world().create("Ground").addComponent<PlaneCollider>();
  SceneObject& car = engine.world().create("Car");
  // The wheel starts 0.5 above the ground and can drop 0.4, so it touches down with its centre one
  // radius, 0.3, above it. At a height of 5 it finds no ground and hangs at 5 - 0.4 = 4.6.
  car.transform().setPosition({0, 0.5f, 0});
  auto& wheel = engine.world().create("Wheel", &car).addComponent<WheelCollider>();
  wheel.radius = 0.3f;
  wheel.suspensionDistance = 0.4f;
  wheel.steerAngle = 12;
  SceneObject& model = engine.world().create("Model", &car);
  model.addComponent<AIWheelCoillider>().myWheelCollider = Ref<WheelCollider>(&wheel);
  engine.runFrames(2);
  EXPECT_NEAR(model.transform().position().y, 0.3f, 1e-3f);
  EXPECT_NEAR(model.transform().localEulerAngles().y, 12, 1e-3f);
  car.transform().setPosition({0, 5, 0});  // in the air: hanging at full travel
  engine.runFrame();
  EXPECT_NEAR(model.transform().position().y, 4.6f, 1e-3f);
}

TEST(AICarDetector, RightWinsOverLeft) {
  Engine engine;
  auto& d = engine.world().create("Detector").addComponent<AICarDetector>();
  // With both set, a frame clears the left one; set alone, the left one stays.
  d.thisRight = d.thisLeft = true;
  engine.runFrames(2);
  EXPECT_TRUE(d.thisRight);
  EXPECT_FALSE(d.thisLeft);
  d.thisRight = false;
  d.thisLeft = true;
  engine.runFrame();
  EXPECT_TRUE(d.thisLeft);
}

}  // namespace
