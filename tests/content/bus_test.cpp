// The catalogue's buses as templates: put together as the route controller, the stop zones and
// the garage expect, and each standing, driving, braking and turning on real physics.

#include <algorithm>
#include <cmath>
#include <set>

#include "content/content.h"
#include "mission/bus_spawn.h"
#include "mission/material_loader.h"
#include "platform/animation.h"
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
  void makeWall(float x, float y, float z) {
    SceneObject& wall = engine.world().create("Wall");
    wall.transform().setPosition({x, y, z});
    wall.addComponent<BoxCollider>().setSize({30, 3, 2});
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

TEST_P(BusTemplate, CarriesTheHeadlightThatANightSceneShowsAndTakesItAlongWhenDestroyed) {
  SceneObject& bus = spawn();
  bus.transform().setPosition({10, 0, -4});
  bus.transform().setEulerAngles({0, 90, 0});
  const Headlight* lamp = engine.service<RenderList>().headlight();
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(&lamp->object().root(), &bus);
  // Ahead of the bus's front and above the road, wherever the bus faces.
  Vec3 at = lamp->transform().position();
  EXPECT_NEAR(at.x, 10 + 6.5f, 1e-3);
  EXPECT_NEAR(at.y, 1.2f, 1e-3);
  EXPECT_NEAR(at.z, -4, 1e-3);
  EXPECT_GT(lamp->dip, 0);

  engine.world().destroy(bus);
  engine.runFrame();
  EXPECT_EQ(engine.service<RenderList>().headlight(), nullptr);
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

// The handling a player meets, on the flat street: how far the bus coasts and brakes from
// 40 km/h, how soon it reaches 30 km/h, and that a fresh press after a stop pulls away at once.
TEST_P(BusTemplate, HandlesAsTheVehicleSettingsSay) {
  SceneObject& bus = spawn();
  auto* vc = bus.getComponent<VehicleController>();
  ASSERT_TRUE(vc);
  engine.runFor(1);
  StartDriving(bus);
  const float kmh40 = 40 / 3.6f, kmh30 = 30 / 3.6f;
  auto z = [&] { return bus.transform().position().z; };
  auto stopped = [&] { return std::abs(vc->speed()) < 0.05f; };

  double from = engine.clock().time();
  vc->drive({1, 0, 0});
  ASSERT_TRUE(engine.runUntil([&] { return vc->speed() >= kmh30; }, 20));
  double to30 = engine.clock().time() - from;
  ASSERT_TRUE(engine.runUntil([&] { return vc->speed() >= kmh40; }, 20));

  struct Stop {
    const char* how;
    DriveCommand command;
    float most;  // metres from 40 km/h
    float least;
  };
  const Stop stops[] = {{"coasting", {0, 0, 0}, 60, 25}, {"full brake", {0, 1, 0}, 15, 6}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.how);
    ASSERT_TRUE(engine.runUntil([&] {
      vc->drive({1, 0, 0});
      return vc->speed() >= kmh40;
    }, 20));
    float start = z();
    vc->drive(s.command);
    ASSERT_TRUE(engine.runUntil(stopped, 30));
    float distance = z() - start;
    std::printf("%s %s from 40 km/h: %.1f m\n", GetParam().c_str(), s.how, distance);
    EXPECT_LT(distance, s.most);
    EXPECT_GT(distance, s.least);
  }
  std::printf("%s 0 to 30 km/h: %.1f s\n", GetParam().c_str(), to30);
  EXPECT_LT(to30, 7);
  EXPECT_GT(to30, 3.5);

  // A fresh press after the stop pulls away at once, backwards and then forwards.
  for (float way : {-1.0f, 1.0f}) {
    SCOPED_TRACE(way);
    vc->drive({0, 0, 0});
    engine.runFor(0.2f);
    vc->drive({way, 0, 0});
    engine.runFor(1);
    EXPECT_GT(vc->speed() * way, 0.5f);
    vc->drive({0, 1, 0});
    ASSERT_TRUE(engine.runUntil(stopped, 10));
  }
}

// A kerb is a low step the bus climbs and leaves; the pavement behind it is slower. A wall
// stops it, and backing off with the wheel turned frees it.
TEST_P(BusTemplate, ClimbsAKerbAndBacksOffAWall) {
  SceneObject& bus = spawn();
  auto* vc = bus.getComponent<VehicleController>();
  ASSERT_TRUE(vc);
  SceneObject& pavement = engine.world().create("Pavement");
  pavement.transform().setPosition({0, 0.075f, 60});
  auto& kerb = pavement.addComponent<BoxCollider>();
  kerb.setSize({40, 0.15f, 40});
  kerb.setRollingResistance(0.1f);
  makeWall(0, 1.5f, 95);
  engine.runFor(1);
  StartDriving(bus);
  auto z = [&] { return bus.transform().position().z; };

  vc->drive({0.4f, 0, 0});
  ASSERT_TRUE(engine.runUntil([&] { return z() > 40 + 8; }, 40)) << "it does not climb the kerb";
  float onRoad = vc->speed();
  for (WheelCollider* w : bus.getComponentsInChildren<WheelCollider>()) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit)) << w->object().name();
    EXPECT_NEAR(hit.point.y, 0.15f, 0.02f) << w->object().name() << " is not on the pavement";
  }
  // Coasting on the pavement slows it down more than on the road.
  vc->drive({0, 0, 0});
  engine.runFor(1);
  float lost = onRoad - vc->speed();
  EXPECT_GT(lost, 1.5f) << "the pavement is no slower than the road";

  // Into the wall: it stops there and stays stopped while pushing.
  vc->drive({1, 0, 0});
  ASSERT_TRUE(engine.runUntil([&] { return z() > 85; }, 30));
  engine.runFor(4);
  EXPECT_LT(std::abs(vc->speed()), 0.3f);
  float stuckAt = z();
  // Backing off with the wheel turned frees it.
  vc->drive({0, 0, 0});
  engine.runFor(0.2f);
  vc->drive({-1, 0, 1});
  engine.runFor(4);
  EXPECT_LT(z(), stuckAt - 4) << "it does not back off the wall";
  EXPECT_GT(bus.transform().up().y, 0.95f) << "it tipped";
}

// The driver's hands hold the wheel's grips, in the wheel's turn as the bus steers.
TEST_P(BusTemplate, TheDriversHandsStayOnTheSteeringWheelAsItTurns) {
  SceneObject& bus = spawn();
  auto* vc = bus.getComponent<VehicleController>();
  SceneObject* wheel = bus.findChild("SteeringWheel");
  SceneObject* driver = bus.findChild("Driver");
  ASSERT_TRUE(vc && wheel && driver);
  auto arms = driver->getComponents<IkArm>();
  ASSERT_EQ(arms.size(), 2u);
  auto grip = [&](const IkArm& arm) {
    return wheel->findChild(arm.leftHand ? "LeftGrip" : "RightGrip")->transform().position();
  };
  StartDriving(bus);
  engine.runFrames(2);
  float rightGripY = wheel->findChild("RightGrip")->transform().position().y;
  for (IkArm* arm : arms)
    EXPECT_LT(distance(arm->handPosition(), grip(*arm)), 0.01f) << arm->leftHand;

  // Steering right turns the wheel clockwise as the driver sees it: the right grip goes down.
  vc->drive({0, 0, 1});
  engine.runFor(1);
  EXPECT_GT(vc->steerAngle(), 20);
  EXPECT_LT(wheel->findChild("RightGrip")->transform().position().y, rightGripY - 0.1f);
  for (IkArm* arm : arms)
    EXPECT_LT(distance(arm->handPosition(), grip(*arm)), 0.01f) << arm->leftHand;
}

INSTANTIATE_TEST_SUITE_P(Content, BusTemplate,
                         ::testing::ValuesIn(std::vector<std::string>(GameConfigs::Busses.begin(),
                                                                      GameConfigs::Busses.end())),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace content
