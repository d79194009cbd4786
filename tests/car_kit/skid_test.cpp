#include <gtest/gtest.h>

#include <set>

#include "car_kit/skidding_script.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "vehicle_extras/destroy_timer_script.h"

using namespace citybus;

namespace {

// One wheel under a light body that the test slides sideways at a chosen speed, so that the
// wheel's contact slips by about that much every step.
struct SlidingWheel {
  Engine engine;
  SceneObject& car = engine.world().create("Car");
  RigidBody& body = car.addComponent<RigidBody>();
  SceneObject& wheelObject = engine.world().create("Wheel", &car);
  WheelCollider& wheel = wheelObject.addComponent<WheelCollider>();
  SkiddingScript& skid = wheelObject.addComponent<SkiddingScript>();
  Material& tar = engine.world().create("Skid").addComponent<Material>();
  float slide = 0;

  SlidingWheel() {
    registerGameTypes(engine.types());
    engine.world().create("Ground").addComponent<PlaneCollider>();
    body.setMass(20);
    body.setConstraints(RigidBody::FreezeRotation);
    car.transform().setPosition({0, 0.55f, 0});
    wheel.radius = 0.35f;
    wheel.suspensionDistance = 0.3f;
    wheel.suspensionSpring = 2000;
    wheel.suspensionDamper = 200;
    skid.skidMaterial = Ref<Material>(&tar);
    skid.skidSound = "skid_sound";
    engine.runFor(1);
  }
  // Runs a frame with the body moving sideways (+X) by `slide` and forward by 2.
  void frame() {
    body.setVelocity({slide, body.velocity().y, 2});
    engine.runFrame();
    for (size_t i = 0; i < engine.world().rootCount(); ++i) {
      SceneObject& o = engine.world().root(i);
      if (o.name() == "Mark" && seen_.insert(&o).second) laid_.emplace_back(&o);
    }
  }
  // The pieces still there, in the order they were laid.
  std::vector<SceneObject*> marks() {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& m : laid_)
      if (m && !m->isDestroyed()) out.push_back(m.get());
    return out;
  }
  const Mesh& mesh(SceneObject* mark) const { return *mark->getComponent<MeshFilter>()->mesh; }

 private:
  std::set<SceneObject*> seen_;
  std::vector<Ref<SceneObject>> laid_;
};

TEST(SkiddingScript, ASlidingWheelLaysAJoinedStripAPieceAFrameStartingWithoutLength) {
  SlidingWheel w;
  w.slide = 1.6f;
  w.frame();
  w.frame();
  ASSERT_GE(w.skid.currentFrictionValue, 1.5f);
  for (int i = 0; i < 8; ++i) w.frame();
  auto marks = w.marks();
  ASSERT_EQ(marks.size(), 9u);  // from the frame the slip was first read
  const Mesh& first = w.mesh(marks[0]);
  ASSERT_EQ(first.vertices.size(), 4u);
  EXPECT_EQ(first.vertices[0], first.vertices[3]);
  EXPECT_EQ(first.vertices[1], first.vertices[2]);
  EXPECT_NEAR(distance(first.vertices[0], first.vertices[1]), 2 * w.skid.markWidth, 1e-4f);
  for (const Vec3& n : first.normals) EXPECT_NEAR(n.y, 1, 1e-3f) << "a zero-length piece lies flat";
  for (size_t i = 1; i < marks.size(); ++i) {
    const Mesh& m = w.mesh(marks[i]);
    const Mesh& before = w.mesh(marks[i - 1]);
    EXPECT_EQ(m.vertices[1], before.vertices[2]);
    EXPECT_EQ(m.vertices[0], before.vertices[3]);
    EXPECT_NEAR(m.normals[0].y, 1, 1e-3f);
    EXPECT_EQ(m.triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(m.uv[2], (Vec2{0, 1}));
    EXPECT_EQ(marks[i]->getComponent<MeshRenderer>()->material(), &w.tar);
    EXPECT_NE(marks[i]->getComponent<DestroyTimerScript>(), nullptr);
  }
  // The strip runs on with the wheel (a frame without a physics step adds a piece of no length).
  EXPECT_GT(distance(w.mesh(marks.back()).vertices[2], first.vertices[1]), 0.2f);
}

TEST(SkiddingScript, AFrameWithoutSkidEndsTheStrip) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 5; ++i) w.frame();
  size_t laid = w.marks().size();
  w.slide = 1.0f;
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_EQ(w.skid.skidding, 0);
  EXPECT_EQ(w.marks().size(), laid) << "no piece below the skid's slip";
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  auto marks = w.marks();
  ASSERT_GT(marks.size(), laid);
  const Mesh& restart = w.mesh(marks[laid]);
  EXPECT_EQ(restart.vertices[0], restart.vertices[3]) << "a new strip, not joined to the old";
}

TEST(SkiddingScript, AWheelInTheAirNeitherSkidsNorUsesItsLastContact) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  size_t laid = w.marks().size();
  w.body.setUseGravity(false);
  w.car.transform().setPosition({0, 20, 0});
  for (int i = 0; i < 5; ++i) w.frame();
  EXPECT_EQ(w.marks().size(), laid);
  EXPECT_EQ(w.skid.skidding, 0);
}

TEST(SkiddingScript, SoundsAtMostFifteenTimesASecondAndEachPieceGoesAfterSevenSeconds) {
  SlidingWheel w;
  w.slide = 2;
  auto sounds = [&] {
    size_t n = 0;
    for (size_t i = 0; i < w.engine.world().rootCount(); ++i)
      n += w.engine.world().root(i).name() == "skid_sound" && !w.engine.world().root(i).isDestroyed();
    return n;
  };
  size_t heard = 0;
  for (int i = 0; i < 50; ++i) {  // one second
    size_t before = sounds();
    w.frame();
    heard += sounds() > before ? sounds() - before : 0;
  }
  EXPECT_GE(heard, 12u);  // one each 4 frames of 0.02 s: the wait of 1/15 s rounds up to it
  EXPECT_LE(heard, 15u);
  Ref<SceneObject> firstPiece(w.marks().front());
  float age = firstPiece->getComponent<DestroyTimerScript>()->timer;
  w.engine.runFor(6.9f - age);
  EXPECT_TRUE(firstPiece);
  w.engine.runFor(0.2f);
  EXPECT_FALSE(firstPiece) << "7 s are up";
}

}  // namespace
