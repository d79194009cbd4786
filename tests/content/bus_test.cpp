// The catalogue's buses as templates: put together as the route controller, the stop zones and
// the garage expect, and each standing, driving, braking and turning on real physics.

#include <algorithm>
#include <cmath>
#include <set>

#include "content/content.h"
#include "mission/bus_spawn.h"
#include "mission/material_loader.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/vehicle.h"

namespace content {
namespace {

class BusTemplate : public Content, public ::testing::WithParamInterface<std::string> {
 protected:
  SceneObject& spawn() {
    engine.world().create("Ground").addComponent<PlaneCollider>();
    return engine.content().instantiateOrThrow(GetParam());
  }
};

TEST_P(BusTemplate, IsPutTogetherAsTheGameExpects) {
  SceneObject& bus = spawn();
  EXPECT_EQ(bus.name(), GetParam());
  EXPECT_TRUE(bus.compareTag("Player"));
  auto inThisBus = [&](const Component* c) { return c && &c->object().root() == &bus; };

  SceneObject* body = bus.findChild("Body");
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->compareTag("Player")) << "stop zones know the bus by its body";
  auto* shell = body->getComponent<BoxCollider>();
  ASSERT_NE(shell, nullptr);
  EXPECT_FALSE(shell->isTrigger());
  EXPECT_NE(body->getComponent<MeshRenderer>(), nullptr);
  auto* rb = bus.getComponent<RigidBody>();
  ASSERT_NE(rb, nullptr);
  EXPECT_GT(rb->mass(), 1000);

  auto* vc = bus.getComponent<VehicleController>();
  ASSERT_NE(vc, nullptr);
  EXPECT_FALSE(vc->enabled()) << "the route controller switches it on";
  auto wheels = bus.getComponentsInChildren<WheelCollider>(true);
  EXPECT_EQ(wheels.size(), 4u);
  ASSERT_EQ(vc->steeredWheels.size(), 2u);
  ASSERT_EQ(vc->drivenWheels.size(), 2u);
  std::set<const WheelCollider*> used;
  for (const auto& w : vc->steeredWheels) {
    EXPECT_TRUE(inThisBus(w.get()));
    if (w) {
      EXPECT_GT(w->transform().localPosition().z, 0) << "steered wheels are at the front";
    }
    used.insert(w.get());
  }
  for (const auto& w : vc->drivenWheels) {
    EXPECT_TRUE(inThisBus(w.get()));
    used.insert(w.get());
  }
  EXPECT_EQ(used.size(), 4u) << "four different wheels";

  auto* paint = bus.getComponent<MaterialLoader>();
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->busBody.get(), body);
  EXPECT_GE(paint->colors.size(), 4u);
  EXPECT_GE(paint->textures.size(), 2u);
  std::set<const Material*> finishes;
  for (const auto& m : paint->colors) {
    EXPECT_TRUE(inThisBus(m.get()));
    finishes.insert(m.get());
  }
  for (const auto& m : paint->textures) {
    EXPECT_TRUE(inThisBus(m.get()));
    if (m) {
      EXPECT_FALSE(m->texture.empty());
    }
    finishes.insert(m.get());
  }
  EXPECT_EQ(finishes.size(), paint->colors.size() + paint->textures.size());
  ASSERT_FALSE(paint->busDoors.empty());
  for (const auto& door : paint->busDoors) {
    ASSERT_TRUE(door);
    EXPECT_NE(door->getComponent<MeshRenderer>(), nullptr) << door->name();
  }

  // The last texture, as the garage would put it on: body and doors wear it.
  paint->isTexture = true;
  paint->currentMaterialIndex = static_cast<int>(paint->textures.size()) - 1;
  paint->LoadMaterial();
  EXPECT_EQ(body->getComponent<MeshRenderer>()->material(), paint->textures.back().get());
  for (const auto& door : paint->busDoors)
    EXPECT_EQ(door->getComponent<MeshRenderer>()->material(), paint->textures.back().get());
}

TEST_P(BusTemplate, StandsLevelOnItsWheelsThenDrivesBrakesAndTurnsLikeABus) {
  SceneObject& bus = spawn();
  auto* vc = bus.getComponent<VehicleController>();
  auto* rb = bus.getComponent<RigidBody>();
  ASSERT_TRUE(vc && rb);
  engine.runFor(2);
  for (WheelCollider* w : bus.getComponentsInChildren<WheelCollider>())
    EXPECT_TRUE(w->isGrounded()) << w->object().name();
  EXPECT_GT(bus.transform().up().y, 0.999f) << "it leans at rest";
  SceneObject& body = *bus.findChild("Body");
  float bottom = body.transform().position().y - body.getComponent<BoxCollider>()->size().y / 2;
  EXPECT_GT(bottom, 0.15f) << "the body rests on the ground";
  EXPECT_LT(rb->velocity().length(), 0.05f) << "it does not settle";

  StartDriving(bus);
  vc->drive({1, 0, 0});
  ASSERT_TRUE(engine.runUntil([&] { return vc->speed() > 8; }, 20)) << "too slow to reach 8 m/s";
  EXPECT_LT(std::abs(bus.transform().position().x), 0.5f) << "it drifts off a straight line";
  float from = bus.transform().position().z;
  vc->drive({0, 1, 0});
  ASSERT_TRUE(engine.runUntil([&] { return std::abs(vc->speed()) < 0.05f; }, 15));
  EXPECT_LT(bus.transform().position().z - from, 40) << "it brakes too weakly";
  EXPECT_GT(bus.transform().position().z - from, 5) << "it stops unlike a bus";

  // Full right lock at a walking pace, as at a crossing.
  double turningSince = -1;
  ASSERT_TRUE(engine.runUntil([&] {
    vc->drive({vc->speed() < 4 ? 0.5f : 0.0f, 0, 1});
    if (turningSince < 0 && vc->speed() > 3.5f) turningSince = engine.clock().time();
    return turningSince >= 0 && engine.clock().time() - turningSince > 3;
  }, 30)) << "it does not reach 4 m/s";
  ASSERT_GT(rb->angularVelocity().y, 0.1f) << "a right turn";
  float radius = vc->speed() / rb->angularVelocity().y;
  EXPECT_LT(radius, 14) << "too wide to turn at a crossing";
  EXPECT_GT(bus.transform().up().y, 0.99f) << "it leans too far in the turn";
}

INSTANTIATE_TEST_SUITE_P(Content, BusTemplate,
                         ::testing::ValuesIn(std::vector<std::string>(GameConfigs::Busses.begin(),
                                                                      GameConfigs::Busses.end())),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace content
