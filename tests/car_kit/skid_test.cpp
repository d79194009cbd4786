#include <gtest/gtest.h>

#include <array>

#include "car_kit/skidding_script.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"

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
  }
  size_t pieces() const { return skid.marks() ? skid.marks()->count() : 0; }
  // The corners of live piece i (oldest first), and their normals and texture coordinates.
  struct Piece {
    std::vector<Vec3> corners, normals;
    std::vector<Vec2> uv;
    std::vector<int> triangles;  // counted from its first corner
  };
  Piece piece(size_t i) const {
    const SkidMarks& marks = *skid.marks();
    const Mesh& m = marks.mesh();
    const size_t v = marks.firstVertex(i);
    Piece p{{m.vertices.begin() + v, m.vertices.begin() + v + 4},
            {m.normals.begin() + v, m.normals.begin() + v + 4},
            {m.uv.begin() + v, m.uv.begin() + v + 4},
            {m.triangles.begin() + v / 4 * 6, m.triangles.begin() + v / 4 * 6 + 6}};
    for (int& t : p.triangles) t -= static_cast<int>(v);
    return p;
  }
};

TEST(SkiddingScript, ASlidingWheelLaysAJoinedStripAPieceAFrameStartingWithoutLength) {
  SlidingWheel w;
  w.slide = 1.6f;
  w.frame();
  w.frame();
  ASSERT_GE(w.skid.currentFrictionValue, 1.5f);
  for (int i = 0; i < 8; ++i) w.frame();
  ASSERT_EQ(w.pieces(), 9u);  // from the frame the slip was first read
  const auto first = w.piece(0);
  EXPECT_EQ(first.corners[0], first.corners[3]);
  EXPECT_EQ(first.corners[1], first.corners[2]);
  EXPECT_NEAR(distance(first.corners[0], first.corners[1]), 2 * w.skid.markWidth, 1e-4f);
  for (const Vec3& n : first.normals) EXPECT_NEAR(n.y, 1, 1e-3f) << "a zero-length piece lies flat";
  for (size_t i = 1; i < w.pieces(); ++i) {
    const auto p = w.piece(i), before = w.piece(i - 1);
    EXPECT_EQ(p.corners[1], before.corners[2]);
    EXPECT_EQ(p.corners[0], before.corners[3]);
    EXPECT_NEAR(p.normals[0].y, 1, 1e-3f);
    EXPECT_EQ(p.triangles, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    EXPECT_EQ(p.uv[2], (Vec2{0, 1}));
  }
  const SceneObject& marks = w.skid.marks()->object();
  EXPECT_EQ(marks.parent(), nullptr) << "the marks stay where they were laid as the car moves";
  ASSERT_NE(marks.getComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(marks.getComponent<MeshRenderer>()->material(), &w.tar);
  EXPECT_EQ(marks.getComponent<MeshRenderer>()->runTimeMesh(), &w.skid.marks()->mesh());
  // The strip runs on with the wheel (a frame without a physics step adds a piece of no length).
  EXPECT_GT(distance(w.piece(w.pieces() - 1).corners[2], first.corners[1]), 0.2f);
}

TEST(SkiddingScript, AFrameWithoutSkidEndsTheStrip) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 5; ++i) w.frame();
  size_t laid = w.pieces();
  w.slide = 1.0f;
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_EQ(w.skid.skidding, 0);
  EXPECT_EQ(w.pieces(), laid) << "no piece below the skid's slip";
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  ASSERT_GT(w.pieces(), laid);
  const auto restart = w.piece(laid);
  EXPECT_EQ(restart.corners[0], restart.corners[3]) << "a new strip, not joined to the old";
}

TEST(SkiddingScript, AWheelInTheAirNeitherSkidsNorUsesItsLastContact) {
  SlidingWheel w;
  w.slide = 1.6f;
  for (int i = 0; i < 3; ++i) w.frame();
  size_t laid = w.pieces();
  w.body.setUseGravity(false);
  w.car.transform().setPosition({0, 20, 0});
  for (int i = 0; i < 5; ++i) w.frame();
  EXPECT_EQ(w.pieces(), laid);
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
  const SkidMarks& marks = *w.skid.marks();
  const double firstLaid = marks.laidAt(0);
  w.engine.runFor(6.9f - static_cast<float>(w.engine.clock().time() - firstLaid));
  ASSERT_GT(marks.count(), 0u);
  EXPECT_EQ(marks.laidAt(0), firstLaid);
  w.engine.runFor(0.2f);
  EXPECT_TRUE(marks.count() == 0 || marks.laidAt(0) > firstLaid) << "7 s are up";
  // What is gone is not drawn: the mesh has no area beyond that of the live pieces.
  const Mesh& m = marks.mesh();
  auto area = [&](size_t from, size_t to) {
    float sum = 0;
    for (size_t t = from; t + 2 < to; t += 3) {
      const Vec3 a = m.vertices[m.triangles[t]];
      sum += cross(m.vertices[m.triangles[t + 1]] - a, m.vertices[m.triangles[t + 2]] - a).length();
    }
    return sum;
  };
  float live = 0;
  for (size_t i = 0; i < marks.count(); ++i)
    live += area(marks.firstVertex(i) / 4 * 6, marks.firstVertex(i) / 4 * 6 + 6);
  EXPECT_NEAR(area(0, m.triangles.size()), live, 1e-3f);
}

// Pieces laid a fifth of a second apart (35 live at once) until the ring has wrapped round,
// then 25 a second (175 live), so that it grows while wrapped.
TEST(SkidMarks, PiecesKeepTheirCornersAndOrderAsTheRingWrapsRoundAndGrows) {
  Engine engine;
  SkidMarks& marks = SkidMarks::make(engine.world(), nullptr);
  Ref<SceneObject> object(&marks.object());
  auto corners = [](int i) {
    const float x = static_cast<float>(i);
    return std::array<Vec3, 4>{Vec3{x, 0, 0}, Vec3{x, 0, 1}, Vec3{x + 1, 0, 1}, Vec3{x + 1, 0, 0}};
  };
  // After each piece: the live ones are the last laid, in order, each with its own corners,
  // none older than 7 s.
  const Mesh& m = marks.mesh();
  auto inOrder = [&](int newest) {
    const int oldest = newest + 1 - static_cast<int>(marks.count());
    for (size_t i = 0; i < marks.count(); ++i) {
      const auto want = corners(oldest + static_cast<int>(i));
      for (size_t k = 0; k < 4; ++k)
        if (m.vertices[marks.firstVertex(i) + k] != want[k]) return false;
    }
    return engine.clock().time() - marks.laidAt(0) < SkidMarks::kLifetime;
  };
  for (int i = 0; i < 350; ++i) {
    engine.runFrame(i < 100 ? 0.2f : 0.04f);
    const auto c = corners(i);
    marks.lay({c[0], c[1], c[2], c[3]}, Vec3::up());
    ASSERT_TRUE(inOrder(i)) << "after piece " << i << " of " << marks.count();
  }
  ASSERT_GE(marks.count(), 174u);
  ASSERT_LE(marks.count(), 176u);
  for (size_t i = 0; i < marks.count(); ++i) {
    EXPECT_NEAR(m.normals[marks.firstVertex(i)].y, 1, 1e-5f);
    if (i > 0) {
      EXPECT_NEAR(marks.laidAt(i) - marks.laidAt(i - 1), 0.04, 1e-4);
    }
  }
  engine.runFor(8);
  EXPECT_EQ(marks.count(), 0u);
  EXPECT_TRUE(object) << "the marks of a wheel that is there stay for its next skid";
  marks.release();
  engine.runFrame(0.05f);
  EXPECT_FALSE(object) << "the wheel is gone and so are its marks";
}

}  // namespace
