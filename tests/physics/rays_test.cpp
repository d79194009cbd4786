#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "physics/physics_fixture.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

// A ray that ignores trigger volumes (the wheels' kind) takes its own way through the world:
// the ground plane worked out directly, the static boxes' tree skipped where none lie near the
// ray. A ray that meets trigger volumes goes through the physics library's own test. With no
// trigger volume about, the two must agree to the last bit, as boxes come and go.
class Rays : public ::testing::Test {
 protected:
  Rays() : physics(engine.service<PhysicsWorld>()) {
    makeGround(engine);
    SceneObject& slope = engine.world().create("Slope");
    slope.transform().setPosition({60, -4, 0});
    slope.transform().setEulerAngles({20, 30, 0});
    slope.addComponent<PlaneCollider>();
    std::vector<Vec3> centers, sizes;
    std::vector<float> yaws;
    for (int i = -2; i <= 2; ++i) {
      centers.push_back({i * 12.0f, 0.075f, 6});  // kerbs beside a street
      sizes.push_back({10, 0.15f, 0.4f});
      yaws.push_back(0);
      centers.push_back({i * 12.0f, 5, 14});  // blocks behind them, some turned
      sizes.push_back({8, 10, 8});
      yaws.push_back(i * 17.0f);
    }
    engine.world().create("City").addComponent<BoxSetCollider>().setBoxes(centers, sizes, yaws);
    makeStaticBox(engine, "Shelter", {3, 1.2f, 4}, {4, 2.4f, 1.5f});
  }

  static uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

  // Both kinds of ray, with what each found; false and a message where they differ.
  ::testing::AssertionResult agree(Vec3 from, Vec3 dir, float length) {
    RaycastHit a, b;
    bool hitA = physics.raycast(from, dir, length, a);
    bool hitB = physics.raycast(from, dir, length, b, QueryTriggers::Collide);
    if (hitA != hitB) return ::testing::AssertionFailure() << "hit " << hitA << " against " << hitB;
    if (!hitA) return ::testing::AssertionSuccess();
    for (auto [x, y] : {std::pair{a.point.x, b.point.x}, {a.point.y, b.point.y}, {a.point.z, b.point.z},
                        {a.normal.x, b.normal.x}, {a.normal.y, b.normal.y}, {a.normal.z, b.normal.z},
                        {a.distance, b.distance}})
      if (bits(x) != bits(y)) return ::testing::AssertionFailure() << x << " against " << y;
    if (a.collider != b.collider)
      return ::testing::AssertionFailure() << a.collider->object().name() << " against "
                                           << b.collider->object().name();
    return ::testing::AssertionSuccess();
  }

  Engine engine;
  PhysicsWorld& physics;
};

TEST_F(Rays, ASolidsOnlyRayFindsBitForBitWhatTheWorldsOwnTestFinds) {
  std::mt19937 random(7);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (int i = 0; i < 3000; ++i) {
    Vec3 from{uniform(-35, 80), uniform(-1, 12), uniform(-5, 25)};
    Vec3 dir;
    float length;
    switch (i % 3) {
      case 0:  // a wheel's ray: short, straight down, often just reaching the ground
        dir = {0, -1, 0};
        from.y = uniform(0.1f, 1.2f);
        length = uniform(0.2f, 1.2f);
        break;
      case 1:  // level with the ground, or nearly
        dir = {uniform(-1, 1), uniform(-0.01f, 0.01f), uniform(-1, 1)};
        length = uniform(1, 80);
        break;
      default:
        dir = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        length = uniform(0.5f, 80);
    }
    ASSERT_TRUE(agree(from, dir, length)) << "ray " << i;
  }
}

// A ray that found the ground clear must see a box put there after it, and the ground again
// once the box is gone.
TEST_F(Rays, ABoxPutUnderARayThatFoundClearGroundIsMetAndLeftAgain) {
  Vec3 from{-20, 1, 0}, down{0, -1, 0};
  RaycastHit hit;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(physics.raycast(from, down, 2, hit));
  EXPECT_EQ(hit.collider->object().name(), "Ground");
  SceneObject& box = makeStaticBox(engine, "Box", {-20, 0.25f, 0.5f}, {1, 0.5f, 2}).object();
  ASSERT_TRUE(physics.raycast(from, down, 2, hit));
  EXPECT_EQ(hit.collider->object().name(), "Box");
  EXPECT_FLOAT_EQ(hit.distance, 0.5f);
  EXPECT_TRUE(agree(from, down, 2));
  box.setActive(false);
  ASSERT_TRUE(physics.raycast(from, down, 2, hit));
  EXPECT_EQ(hit.collider->object().name(), "Ground");
}

}  // namespace
