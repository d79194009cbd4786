/*
 * Checks the two cameras that watch a car: one that chases it and one that the mouse turns round
 * it. The chase tests set the car's velocity by hand and either call a single physics step or let
 * the camera settle for some seconds. The orbit test feeds mouse axes through the input service
 * and runs whole frames, because the angles build up from one frame to the next.
 */
#include <gtest/gtest.h>

#include "car_kit/car_camera_script.h"
#include "car_kit/mouse_orbit_2.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"

using namespace citybus;

namespace {

// A car floating at (0, 0, 10) facing +X (yaw 90), its velocity set by the test, and the chase
// camera on it.
struct Chase {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  RigidBody& body = car.addComponent<RigidBody>();
  SceneObject& eye = engine.world().create("Camera");
  Camera& camera = eye.addComponent<Camera>();
  CarCameraScript& chase = eye.addComponent<CarCameraScript>();

  Chase() {
    // Without gravity the car keeps its height, and only the velocity a test sets can move it.
    body.setUseGravity(false);
    car.transform().setPosition({0, 0, 10});
    car.transform().setEulerAngles({0, 90, 0});
    chase.car = Ref<SceneObject>(&car);
    // One frame lets the components start before a test calls the camera's step itself.
    engine.runFrame();
  }
};

TEST(CarCameraScript, SwingsToTheFrontWhileReversingUnlessToldNotTo) {
  // The switch lies between 0.4 and 0.6 units per second backwards, so a slight roll back does not
  // swing the view. Looking from the front is 90 + 180 = 270 degrees.
  struct Case { float along; bool rotate; float wanted; };
  const Case cases[] = {{-0.6f, true, 270}, {-0.6f, false, 90}, {-0.4f, true, 90},
                        {5, true, 90}, {0, true, 90}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.along << (k.rotate ? " rotating" : " fixed"));
    Chase c;
    c.chase.rotate = k.rotate;
    c.body.setVelocity({k.along, 0, 0});  // along the car's forward, +X
    c.chase.onPhysicsStep();
    EXPECT_NEAR(wrapDegrees(c.chase.rotationVector.y), k.wanted, 1e-3f);
  }
}

TEST(CarCameraScript, WidensTheViewWithSpeedUpToAHundredAndTwentyDegrees) {
  struct Case { float speed, fov; };
  // The view is 60 degrees plus half the speed: 20 gives 70 and 100 gives 110, while 500 would
  // give 310 and is held at 120.
  for (const Case& k : {Case{0, 60}, Case{20, 70}, Case{100, 110}, Case{500, 120}}) {
    Chase c;
    c.body.setVelocity({k.speed, 0, 0});
    c.chase.onPhysicsStep();
    EXPECT_NEAR(c.camera.fieldOfView, k.fov, 1e-4f) << k.speed;
  }
}

TEST(CarCameraScript, SettlesBehindTheCarAtItsHeightLookingAtIt) {
  Chase c;
  // The camera eases toward its place, so it needs time before its position can be compared.
  c.engine.runFor(6);
  Vec3 p = c.eye.transform().position();
  EXPECT_NEAR(p.x, -6.4f, 0.05f);  // behind a car facing +X
  EXPECT_NEAR(p.z, 10, 0.05f);
  EXPECT_NEAR(p.y, 1.4f, 0.05f);
  Vec3 toCar = (c.car.transform().position() - p).normalized();
  EXPECT_GT(dot(c.eye.transform().forward(), toCar), 0.999f);
}

TEST(MouseOrbit2, TheMouseTurnsItRoundTheTargetWithinItsPitchLimits) {
  Engine engine;
  SceneObject& target = engine.world().create("Car");
  target.transform().setPosition({3, 1, 4});
  SceneObject& eye = engine.world().create("Orbit");
  // The orbit takes its starting angles from here: 30 becomes its x and 10 its y.
  eye.transform().setEulerAngles({10, 30, 0});
  auto& orbit = eye.addComponent<MouseOrbit_2>();
  orbit.target = Ref<SceneObject>(&target);
  Input& input = engine.service<Input>();
  engine.runFrame();
  EXPECT_NEAR(orbit.x, 30, 1e-3f);
  EXPECT_NEAR(orbit.y, 10, 1e-3f);
  Vec3 offset = eye.transform().position() - target.transform().position();
  EXPECT_NEAR(offset.length(), 10, 1e-3f);
  EXPECT_GT(dot(eye.transform().forward(), -offset.normalized()), 0.9999f);

  input.setAxis("Mouse X", 1);
  engine.runFrame();
  EXPECT_NEAR(orbit.x, 35, 1e-3f);  // 250 × 0.02 a frame
  input.setAxis("Mouse X", 0);
  for (float mouseY : {-1.0f, 1.0f}) {
    input.setAxis("Mouse Y", mouseY);
    // Enough frames to run into either limit, where the pitch is held at exactly 80 or -20; hence
    // the exact comparison. Moving the mouse down raises the angle.
    engine.runFrames(100);
    EXPECT_EQ(orbit.y, mouseY < 0 ? 80 : -20) << mouseY;
  }
}

}  // namespace
