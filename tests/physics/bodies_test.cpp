/*
 * Checks rigid bodies, colliders, ray casts and collision reports by building a small scene,
 * running the engine for a stretch of time and comparing the outcome with what the geometry gives.
 * Scenes come from the fixture's builders or are put together in place, and one is read from a
 * JSON template. Each test makes its own engine, so no scene carries over to the next; the log is
 * shared, and the test that reads it clears it first. Tolerances leave room for the solver, while
 * exact comparisons mark values that must not change at all.
 */
#include <gtest/gtest.h>

#include "physics/physics_fixture.h"
#include "support/content_dir.h"
#include "platform/log.h"
#include "platform/scene_file.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

// Records each onCollision call in order, so a test can count the reports and not just see that
// one came. The other object's name and the contact points are copied, which keeps them readable
// after the call has returned.
struct CollisionLog : Component {
  struct Entry {
    std::string other;
    std::vector<ContactPoint> contacts;
  };
  std::vector<Entry> entries;
  void onCollision(const Collision& c) override {
    entries.push_back({c.object().name(), {c.contacts.begin(), c.contacts.end()}});
  }
};

TEST(Bodies, BoxDroppedOnAPlaneComesToRest) {
  Engine engine;
  makeGround(engine);
  RigidBody& box = makeBox(engine, "Box", {0, 3, 0});
  engine.runFor(2);
  // A unit box on the plane at height 0 rests with its centre at 0.5. It must be still after 2 s,
  // but is asked to be asleep only after 3 s more.
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(box.velocity().length(), 0.01f);
  engine.runFor(3);
  EXPECT_TRUE(box.isSleeping());
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

// A body well above the ground plane is not tested against it; one lifted off it by hand must
// let go of it and hear of it again when it lands.
TEST(Bodies, ABoxLiftedOffThePlaneFallsBackAndIsHeardLandingAgain) {
  Engine engine;
  makeGround(engine);
  RigidBody& box = makeBox(engine, "Box", {0, 0.6f, 0});
  auto& log = box.object().addComponent<CollisionLog>();
  engine.runFor(1);
  ASSERT_EQ(log.entries.size(), 1u);
  // The box has settled by now, so it starts this second fall from rest.
  box.transform().setPosition({0, 3, 0});
  engine.runFor(0.1f);
  // With gravity near 9.8, a free fall of 0.1 s covers about 0.5 * 9.8 * 0.01 = 0.05, which gives
  // a height near 2.95. Staying at 3 would mean the body was not set falling after the move.
  EXPECT_GT(box.transform().position().y, 2.8f);
  EXPECT_LT(box.transform().position().y, 3);
  engine.runFor(1.5f);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
  // A second entry comes only if the first touch was ended by the lift; otherwise the landing
  // would count as the same touch going on.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries.back().other, "Ground");
}

TEST(Bodies, StepsAreFiftyPerGameSecondAndNoneAtTimeScaleZero) {
  Engine engine;
  RigidBody& body = makeBox(engine, "Box", {});
  body.setUseGravity(false);
  body.setVelocity({1, 0, 0});
  engine.clock().setTimeScale(0);
  engine.runFor(1);
  // Compared exactly, because at time scale 0 not even one step may run.
  EXPECT_EQ(body.transform().position().x, 0.0f);
  engine.clock().setTimeScale(1);
  engine.runFor(1);
  EXPECT_NEAR(body.transform().position().x, 1.0f, 1e-4f);
  // At 1 unit per second x counts game time, while runFor counts time before scaling: one second
  // at scale 0.5 adds 0.5 to the 1 reached so far.
  engine.clock().setTimeScale(0.5f);
  engine.runFor(1);
  EXPECT_NEAR(body.transform().position().x, 1.5f, 1e-4f);
}

TEST(Bodies, GravityAndConstraints) {
  // The last three fields are the expected outcome, each read against a threshold after one
  // second. At speed 2 a free body covers about 2 units, well over the 1 asked for, and a held one
  // stays near 0.
  struct Case {
    const char* name;
    bool gravity;
    unsigned constraints;
    Vec3 velocity, spin;
    bool falls, moves, turns;
  };
  const Case cases[] = {
      {"free", true, 0, {2, 0, 0}, {0, 3, 0}, true, true, true},
      {"no gravity", false, 0, {}, {}, false, false, false},
      {"height frozen", true, RigidBody::FreezePositionY, {2, 0, 0}, {}, false, true, false},
      {"all position frozen", true, RigidBody::FreezePosition, {2, 0, 0}, {}, false, false, false},
      {"rotation frozen", true, RigidBody::FreezeRotation, {}, {0, 3, 0}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    RigidBody& body = makeBox(engine, "Box", {0, 10, 0});
    body.setUseGravity(c.gravity);
    body.setConstraints(c.constraints);
    body.setVelocity(c.velocity);
    body.setAngularVelocity(c.spin);
    engine.runFor(1);
    Vec3 p = body.transform().position();
    // Comparing with the flag tests both directions: a frozen axis must hold and a free one must
    // move.
    EXPECT_EQ(p.y < 9, c.falls) << p.y;
    EXPECT_EQ(std::abs(p.x) > 1, c.moves) << p.x;
    EXPECT_EQ(angleBetween(body.transform().rotation(), Quat::identity()) > 10, c.turns);
    EXPECT_EQ(body.constraints(), c.constraints);
  }
}

TEST(Bodies, CentreOfMassOutsideTheFootprintTipsTheBoxOver) {
  // The box is 1 wide, so its footprint ends 0.5 from the middle. At 0.3 the weight is still over
  // it and the box stands; at 0.8 it is beyond the edge and the box must tip.
  for (float offset : {0.3f, 0.8f}) {
    SCOPED_TRACE(offset);
    Engine engine;
    makeGround(engine);
    RigidBody& box = makeBox(engine, "Box", {0, 0.5f, 0});
    box.setCenterOfMass({offset, 0, 0});
    EXPECT_NEAR(box.worldCenterOfMass().x, offset, 1e-6f);
    engine.runFor(3);
    bool tipped = angleBetween(box.transform().rotation(), Quat::identity()) > 45;
    EXPECT_EQ(tipped, offset > 0.5f);
  }
}

TEST(Bodies, ImpulseAndForceChangeVelocityByTheirShareOfMass) {
  Engine engine;
  RigidBody& body = makeBox(engine, "Box", {}, Vec3::one(), 4);
  body.setUseGravity(false);
  // An impulse changes velocity by impulse / mass, here 8 / 4 = 2, whatever the length of the
  // step.
  body.addForce({8, 0, 0}, ForceMode::Impulse);
  // A frame of exactly one physics step, so each push can be checked on its own.
  engine.runFrame(GameClock::kPhysicsStep);
  EXPECT_NEAR(body.velocity().x, 2.0f, 1e-4f);
  // The change is force * step / mass = 200 * 0.02 / 4 = 1.
  body.addForce({0, 0, 200}, ForceMode::Force);  // over one step of 0.02 s: 1 unit per second
  engine.runFrame(GameClock::kPhysicsStep);
  EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f);
  // No new force is added before this step, so an unchanged speed shows that a force acts for one
  // step and is then dropped.
  engine.runFrame(GameClock::kPhysicsStep);
  EXPECT_NEAR(body.velocity().z, 1.0f, 1e-4f);
}

TEST(Bodies, MovingAnObjectByHandMovesItsBody) {
  Engine engine;
  makeGround(engine);
  RigidBody& box = makeBox(engine, "Box", {0, 0.5f, 0});
  // Lets the box settle, so the new position has to replace one the physics has already worked
  // with.
  engine.runFor(1);
  box.transform().setPosition({20, 5, 0});
  engine.runFor(2);
  EXPECT_NEAR(box.transform().position().x, 20, 0.1f);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

TEST(Bodies, ABodyAsleepOnAStaticBoxFallsWhenTheBoxGoes) {
  Engine engine;
  makeGround(engine);
  // The top of the shelf is at 2 + 0.5 = 2.5, so a unit box resting on it has its centre at 3.
  auto& shelf = makeStaticBox(engine, "Shelf", {0, 2, 0}, {3, 1, 3});
  makeStaticBox(engine, "Other", {10, 2, 0}, {3, 1, 3});
  RigidBody& box = makeBox(engine, "Box", {0, 3, 0});
  engine.runFor(4);
  // The test needs a sleeping body: one still awake would fall anyway and not show that losing its
  // support wakes it.
  ASSERT_TRUE(box.isSleeping());
  EXPECT_NEAR(box.transform().position().y, 3, 0.02f);
  shelf.object().setActive(false);
  engine.runFor(2);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
  RaycastHit hit;
  auto& physics = engine.service<PhysicsWorld>();
  EXPECT_FALSE(physics.raycast({0, 10, 0}, {0, -1, 0}, 7.5f, hit));
  ASSERT_TRUE(physics.raycast({10, 10, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.collider->object().name(), "Other");
}

// Static boxes share one compound whose parts are renumbered on removal and whose bounding tree
// is rebuilt after each batch: every box must still be found where it stands, as itself.
TEST(Bodies, StaticBoxesChangedInBatchesAreEachFoundWhereTheyStand) {
  Engine engine;
  std::vector<BoxCollider*> boxes;
  // The centres are 4 apart and the boxes 2 wide, so a ray straight down through a centre can meet
  // no neighbour.
  for (int i = 0; i < 64; ++i)
    boxes.push_back(&makeStaticBox(engine, "Block" + std::to_string(i),
                                   {(i % 8) * 4.0f, 0, (i / 8) * 4.0f}, {2, 2, 2}));
  engine.runFor(0.1f);
  // Takes out 0, 3, 6 and so on; after a short run the second loop puts back 0, 6, 12 and so on,
  // which leaves 3, 9, 15 and their like missing. Running the engine in between keeps the two
  // changes in separate batches.
  for (int i = 0; i < 64; i += 3) boxes[i]->object().setActive(false);
  engine.runFor(0.1f);
  for (int i = 0; i < 64; i += 6) boxes[i]->object().setActive(true);
  RigidBody& dropped = makeBox(engine, "Dropped", {0, 3, 0});
  engine.runFor(2);

  auto& physics = engine.service<PhysicsWorld>();
  for (int i = 0; i < 64; ++i) {
    SCOPED_TRACE(boxes[i]->object().name());
    RaycastHit hit;
    Vec3 above{(i % 8) * 4.0f, 10, (i / 8) * 4.0f};
    // Standing means never removed or put back: 4 was not touched, 6 came back, 9 stays away.
    bool standing = i % 3 != 0 || i % 6 == 0;
    // Fatal on a mismatch, so the collider below is read only after a real hit.
    ASSERT_EQ(physics.raycast(above, {0, -1, 0}, 20, hit), standing);
    if (!standing) continue;
    // The dropped box lies on block 0 and meets the ray from above first.
    const Collider* top = i == 0 ? dropped.getComponent<BoxCollider>() : boxes[i];
    EXPECT_EQ(hit.collider, top);
  }
  // Block 0 reaches up to 1, and half the dropped box adds 0.5.
  EXPECT_NEAR(dropped.transform().position().y, 1.5f, 0.02f) << "rests on the box back in place";
}

// A body far from every static box does not test itself against them. One coming from afar,
// turned on every axis, must still meet a static wall; one taken from a floor at a stroke must
// let go of it, fall freely, and hear of the floor again when put back.
TEST(Bodies, ABodyFarFromTheStaticBoxesStillMeetsThemAndLetsGoOfThem) {
  Engine engine;
  // The near face of the wall is at 10 - 0.5 = 9.5. In 5 s at speed 8 the body could cover 40
  // units from -20, so without the wall it would end far behind it.
  makeStaticBox(engine, "Wall", {10, 0, 0}, {1, 10, 10});
  makeStaticBox(engine, "Floor", {0, -1, 30}, {4, 2, 4});
  makeStaticBox(engine, "Far", {-70, 0, 40}, {4, 4, 4});  // the static boxes' bounds take in the body
  RigidBody& body = makeBox(engine, "Body", {-20, 0, 0}, {2, 1, 1});
  body.transform().setEulerAngles({30, 45, 20});
  body.setUseGravity(false);
  body.setVelocity({8, 0, 0});
  auto& log = body.object().addComponent<CollisionLog>();
  engine.runFor(5);
  EXPECT_LT(body.transform().position().x, 9.5f) << "not through the wall";
  EXPECT_GT(body.transform().position().x, 7) << "stopped at the wall";
  ASSERT_EQ(log.entries.size() > 0, true);
  EXPECT_EQ(log.entries.back().other, "Wall");

  // The second half starts afresh: gravity on, the body level, and the speed and spin left from
  // the wall cleared, so that it settles flat on the floor, whose top is at 0.
  body.setUseGravity(true);
  body.transform().setEulerAngles({});
  body.transform().setPosition({0, 0.6f, 30});
  body.setVelocity({});
  body.setAngularVelocity({});
  engine.runFor(1);
  ASSERT_NEAR(body.transform().position().y, 0.5f, 0.02f) << "resting on the floor";
  // Remembered so that the landing after the return has to add an entry; the last one may already
  // name the floor.
  size_t heard = log.entries.size();
  // The floor reaches only from -2 to 2 in x and this scene has no ground plane, so nothing is
  // below the body here. Half a second of free fall takes it about 1.2 down from 0.5, to near
  // -0.7.
  body.transform().setPosition({-40, 0.5f, 30});
  engine.runFor(0.5f);
  EXPECT_LT(body.transform().position().y, -0.5f) << "falling freely";
  body.transform().setPosition({0, 0.6f, 30});
  // Drops the speed gained in the fall, so the body meets the floor gently.
  body.setVelocity({});
  engine.runFor(1);
  EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);
  ASSERT_GT(log.entries.size(), heard);
  EXPECT_EQ(log.entries.back().other, "Floor");
}

TEST(Bodies, KinematicBodyFollowsItsObjectAndPushesOthers) {
  Engine engine;
  makeGround(engine);
  RigidBody& pusher = makeBox(engine, "Pusher", {-2, 0.5f, 0});
  pusher.setKinematic(true);
  RigidBody& box = makeBox(engine, "Box", {0, 0.5f, 0});
  engine.runFor(0.5f);
  // 60 moves of 0.05 take the pusher 3 units, from -2 to 1. Its front face ends at 1.5, so the
  // centre of the box must have been pushed beyond that.
  for (int i = 0; i < 60; ++i) {
    pusher.transform().translate({0.05f, 0, 0});
    engine.runFrame();
  }
  // The tight tolerance shows that the box does not push a kinematic body back.
  EXPECT_NEAR(pusher.transform().position().x, 1, 1e-4f);
  EXPECT_GT(box.transform().position().x, 1.5f);
}

TEST(Bodies, CollisionIsReportedOnceWhenTouchingBegins) {
  for (bool onBox : {false, true}) {
    SCOPED_TRACE(onBox ? "on a static box" : "on the ground plane");
    Engine engine;
    // The top of the static box is at -1 + 1 = 0, level with the plane, so the same expected
    // numbers serve both rounds.
    SceneObject& ground = onBox ? makeStaticBox(engine, "Ground", {0, -1, 0}, {4, 2, 4}).object()
                                : makeGround(engine);
    // A second static box that is not touched: the report must name the one that was hit.
    makeStaticBox(engine, "Elsewhere", {10, -1, 0}, {4, 2, 4});
    auto& groundLog = ground.addComponent<CollisionLog>();
    RigidBody& box = makeBox(engine, "Box", {0, 2, 0});
    auto& boxLog = box.object().addComponent<CollisionLog>();
    engine.runFor(3);
    // One entry after 3 s, most of them spent at rest, shows that a lasting touch is not reported
    // again at each step.
    ASSERT_EQ(boxLog.entries.size(), 1u);
    ASSERT_EQ(groundLog.entries.size(), 1u);
    EXPECT_EQ(boxLog.entries[0].other, "Ground");
    EXPECT_EQ(groundLog.entries[0].other, "Box");
    ASSERT_FALSE(boxLog.entries[0].contacts.empty());
    for (const ContactPoint& p : boxLog.entries[0].contacts) {
      EXPECT_NEAR(p.point.y, 0, 0.1f);
      // Half the width of the box is 0.5, with 0.05 to spare.
      EXPECT_LE(std::abs(p.point.x), 0.55f);
      EXPECT_NEAR(p.normal.y, 1, 1e-3f);  // from the ground toward the box
    }
    // The normal points from the other object toward the one that is told, so the ground sees the
    // same contact turned round.
    EXPECT_NEAR(groundLog.entries[0].contacts[0].normal.y, -1, 1e-3f);
  }
}

TEST(Bodies, CollisionOnAChildColliderAlsoReachesTheBodyObject) {
  Engine engine;
  makeGround(engine);
  Car car = makeLightCar(engine, {0, 3, 0});
  // With the wheels off, the suspension cannot hold the car up, and the shell itself has to strike
  // the ground. The shell's collider is on the child "Body" and the rigid body on the root; each
  // object must hear of the hit once.
  for (WheelCollider* w : car.wheels) w->setEnabled(false);
  auto& rootLog = car.root->addComponent<CollisionLog>();
  auto& shellLog = car.root->findChild("Body")->addComponent<CollisionLog>();
  engine.runFor(2);
  EXPECT_EQ(rootLog.entries.size(), 1u);
  EXPECT_EQ(shellLog.entries.size(), 1u);
}

TEST(Bodies, RayCastFindsTheNearestColliderAndSkipsTriggersUnlessAsked) {
  Engine engine;
  auto& trigger = makeStaticBox(engine, "Zone", {0, 0, 3}, {2, 2, 2}, true);
  auto& near = makeStaticBox(engine, "Near", {0, 0, 10}, {2, 2, 2});
  makeStaticBox(engine, "Far", {0, 0, 20}, {2, 2, 2});
  auto& physics = engine.service<PhysicsWorld>();
  RaycastHit hit;
  // The direction has length 5, yet the distance below is 9, to the near face at 10 - 1: distances
  // are in world units, not multiples of the direction. The trigger in front is passed over.
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 5}, 100, hit));
  EXPECT_EQ(hit.collider, &near);
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
  EXPECT_NEAR(hit.point.z, 9, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.rigidBody(), nullptr);
  ASSERT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit, QueryTriggers::Collide));
  EXPECT_EQ(hit.collider, &trigger);
  // Ends 0.1 short of the face at 9, so the length limit must turn it into a miss.
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 8.9f, hit));
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 1, 0}, 100, hit));
  // A direction of zero length gives no hit instead of an error.
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 0}, 100, hit));
}

TEST(Bodies, RayCastReportsTheBoxOfASetAndTheBodyOfAChildCollider) {
  Engine engine;
  SceneObject& city = engine.world().create("City");
  city.transform().setPosition({0, 0, 10});
  auto& blocks = city.addComponent<BoxSetCollider>();
  // Centres are relative to the object, which puts the boxes at z = 10, 5 to either side; the
  // second is turned by 45 degrees.
  blocks.setBoxes({{-5, 0, 0}, {5, 0, 0}}, {{2, 2, 2}, {2, 2, 2}}, {0, 45});
  Car car = makeLightCar(engine, {0, 0, -10});
  car.body->setUseGravity(false);
  auto& physics = engine.service<PhysicsWorld>();
  RaycastHit hit;
  ASSERT_TRUE(physics.raycast({5, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider, &blocks);
  // Half the diagonal of a 2 by 2 square is the square root of 2, about 1.41, so the corner is met
  // after about 8.59 and not at the 9 of an unturned box.
  EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.0f), 0.03f);  // the turned box shows its corner
  // Passes through the gap between the boxes, so the set must not answer as one large block.
  EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  // Height 1.1 is that of the shell's centre in makeLightCar. The hit must name the child that
  // holds the collider, and the rigid body found on its parent.
  ASSERT_TRUE(physics.raycast({0, 1.1f, 0}, {0, 0, -1}, 100, hit));
  EXPECT_EQ(&hit.collider->object(), car.root->findChild("Body"));
  EXPECT_EQ(hit.rigidBody(), car.body);
}

TEST(Bodies, BadShapeSettingsAreReportedAndTakeNoPart) {
  struct Case {
    const char* name;
    std::function<void(SceneObject&)> build;
    const char* message;
  };
  const Case cases[] = {
      {"flat box", [](SceneObject& o) { o.addComponent<BoxCollider>().setSize({2, 0, 2}); },
       "BoxCollider on \"Thing\": \"size\" must be above 0"},
      {"sizes short", [](SceneObject& o) {
         o.addComponent<BoxSetCollider>().setBoxes({{0, 0, 0}, {0, 0, 4}}, {{1, 1, 1}});
       }, "\"sizes\" has 1 entries and \"centers\" 2"},
      {"yaws short", [](SceneObject& o) {
         o.addComponent<BoxSetCollider>().setBoxes({{0, 0, 0}}, {{1, 1, 1}}, {0, 0});
       }, "\"yaws\" has 2 entries"},
      {"plane on a body", [](SceneObject& o) {
         // The plane is added before the rigid body, so the clash exists only once both are there.
         o.addComponent<PlaneCollider>();
         o.addComponent<RigidBody>().setUseGravity(false);
       }, "PlaneCollider on \"Thing\" is under a rigid body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps a message from the case before from satisfying this one.
    log::clear();
    Engine engine;
    SceneObject& o = engine.world().create("Thing");
    c.build(o);
    RaycastHit hit;
    // The ray runs down through the object from 5 to -5 and would meet a valid shape there, so a
    // miss shows that the bad one was left out.
    EXPECT_FALSE(engine.service<PhysicsWorld>().raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_TRUE(log::contains(c.message));
  }
}

TEST(Bodies, SceneFilesSetEveryPhysicsField) {
  ContentDir dir;
  // The wheel paths begin with the name of the root and the camera's target is the root itself, so
  // loading has to link components to objects of the same template.
  dir.templ("crate", R"({
    "object": {
      "name": "Crate", "tag": "Player",
      "components": [
        {"type": "RigidBody", "mass": 250, "useGravity": false, "drag": 0.1,
         "centerOfMass": [0, -0.5, 0], "freezeRotationY": true, "freezePositionX": true},
        {"type": "BoxCollider", "size": [2, 1, 3], "center": [0, 0.5, 0]},
        {"type": "VehicleController", "steeredWheels": ["Crate/Wheel"], "drivenWheels": ["Crate/Wheel"],
         "maxBrakeTorque": 1234, "gearRatios": [3, 1.5], "semiAutomaticGearbox": true,
         "playerControl": false}
      ],
      "children": [
        {"name": "Wheel", "components": [
          {"type": "WheelCollider", "radius": 0.4, "suspensionDistance": 0.2,
           "sidewaysStiffness": 0.5, "forwardExtremumValue": 2}]},
        {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}]},
        {"name": "City", "components": [
          {"type": "BoxSetCollider", "centers": [[0, 0, 10]], "sizes": [[1, 1, 1]], "yaws": [30]}]},
        {"name": "Camera", "components": [{"type": "VehicleCamera", "target": "Crate", "distance": 9}]}
      ]
    }
  })");
  EngineOptions options;
  options.contentDir = dir.path();
  Engine engine(options);
  SceneObject& crate = engine.content().instantiateOrThrow("crate");

  auto* body = crate.getComponent<RigidBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass(), 250);
  EXPECT_FALSE(body->useGravity());
  EXPECT_FLOAT_EQ(body->drag(), 0.1f);
  EXPECT_EQ(body->centerOfMass(), (Vec3{0, -0.5f, 0}));
  // The two separate freeze settings of the file must end up in one mask, with no other bit set.
  EXPECT_EQ(body->constraints(), RigidBody::FreezeRotationY | RigidBody::FreezePositionX);
  auto* box = crate.getComponent<BoxCollider>();
  EXPECT_EQ(box->size(), (Vec3{2, 1, 3}));
  EXPECT_EQ(box->center(), (Vec3{0, 0.5f, 0}));
  EXPECT_TRUE(crate.findChild("Zone")->getComponent<BoxCollider>()->isTrigger());
  auto* set = crate.findChild("City")->getComponent<BoxSetCollider>();
  EXPECT_EQ(set->yaws(), std::vector<float>{30});
  auto* wheel = crate.findChild("Wheel")->getComponent<WheelCollider>();
  EXPECT_FLOAT_EQ(wheel->radius, 0.4f);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction().stiffness, 0.5f);
  EXPECT_FLOAT_EQ(wheel->forwardFriction().extremumValue, 2);
  auto* controller = crate.getComponent<VehicleController>();
  ASSERT_EQ(controller->steeredWheels.size(), 1u);
  // The path names an object, but the reference must lead to the wheel component on it.
  EXPECT_EQ(controller->steeredWheels[0].get(), wheel);
  EXPECT_EQ(controller->drivenWheels[0].get(), wheel);
  EXPECT_EQ(controller->maxBrakeTorque, 1234);
  EXPECT_EQ(controller->gearRatios, (std::vector<float>{3, 1.5f}));
  EXPECT_TRUE(controller->semiAutomaticGearbox);
  EXPECT_FALSE(controller->playerControl());
  auto* camera = crate.findChild("Camera")->getComponent<VehicleCamera>();
  EXPECT_EQ(camera->target(), &crate);
  EXPECT_EQ(camera->distance, 9);
}

}  // namespace
