/*
 * Checks what trigger volumes report to components on both sides of an overlap, and when. Handlers
 * append stays and exits to a log, and the tests then read that log for order, count, step number
 * and the name of the other side. The shared fixture holds one static zone, and a test adds a
 * moving body whose collider sits on a child object, so the reported collider and the listening
 * body are different objects. A separate test places turned boxes by geometry, steps physics by
 * hand and compares the result with the overlap it built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "physics/physics_fixture.h"

using namespace citybus;
using namespace citybus::testing;

namespace {

// Counts physics steps, so that reports can be told apart by step.
struct StepCounter : Component {
  // Goes up by one per physics step, so two reports whose numbers differ by one came from
  // neighbouring steps.
  int steps = 0;
  void onPhysicsStep() override { ++steps; }
};

// Keeps the reports in the order they arrive. The name is copied during the report, so a test can
// still read it after the other object is destroyed; the collider pointer is then good for
// comparing addresses only.
struct TriggerLog : Component {
  struct Entry {
    std::string what;  // "stay" or "exit"
    int step;
    Collider* other;
    std::string otherName;
  };
  // May stay null: entries then carry step 0, which suits the tests that read only names and
  // counts.
  const StepCounter* counter = nullptr;
  std::vector<Entry> entries;
  std::function<void(Collider&)> onStay;
  void onTriggerStay(Collider& other) override {
    entries.push_back({"stay", counter ? counter->steps : 0, &other, other.object().name()});
    // Runs after the entry is stored, so a handler that changes the body doesn't alter what was
    // logged. The check matters because calling an empty std::function throws.
    if (onStay) onStay(other);
  }
  void onTriggerExit(Collider& other) override {
    entries.push_back({"exit", counter ? counter->steps : 0, &other, other.object().name()});
  }
  int count(const std::string& what) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const Entry& e : entries) n += e.what == what;
    return n;
  }
};

// The zone is 2 wide around x = 5 and the mover's box 0.5 wide, so along X they overlap while the
// mover's centre lies between 3.75 and 6.25.
class Triggers : public ::testing::Test {
 protected:
  Triggers() {
    counter = &engine.world().create("Clock").addComponent<StepCounter>();
    zone = &makeStaticBox(engine, "Zone", {5, 0, 0}, {2, 2, 2}, true);
    zoneLog = &zone->object().addComponent<TriggerLog>();
    zoneLog->counter = counter;
  }

  // A small body, moving along +X without gravity, whose collider sits on a tagged child.
  RigidBody& mover(Vec3 position, Vec3 velocity) {
    // The log sits on the root beside the body while the collider sits on the child. The zone
    // therefore names "Shell" as the other side, and the root hears of contacts made by its
    // child's collider.
    SceneObject& root = engine.world().create("Mover");
    root.transform().setPosition(position);
    SceneObject& shell = engine.world().create("Shell", &root);
    shell.setTag("Player");
    shell.addComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
    auto& body = root.addComponent<RigidBody>();
    body.setUseGravity(false);
    body.setVelocity(velocity);
    // Points at the latest mover's log only; a second call replaces it.
    moverLog = &root.addComponent<TriggerLog>();
    moverLog->counter = counter;
    return body;
  }

  Engine engine;
  StepCounter* counter = nullptr;
  BoxCollider* zone = nullptr;
  TriggerLog* zoneLog = nullptr;
  TriggerLog* moverLog = nullptr;
};

TEST_F(Triggers, StayEveryStepWhileInsideThenOneExit) {
  mover({0, 0, 0}, {5, 0, 0});
  engine.runFor(2.5f);
  const auto& e = zoneLog->entries;
  // Guards the accesses below, which read the last entry and the one before it.
  ASSERT_GE(e.size(), 3u);
  // Overlap lasts while the centre is within 1.25 of the zone's: 2.5 units at 5 a second,
  // 25 steps, give or take the step the edges fall in.
  int stays = zoneLog->count("stay");
  EXPECT_GE(stays, 24);
  EXPECT_LE(stays, 27);
  // Stops short of the last entry, which has to be the exit.
  for (size_t i = 0; i + 1 < e.size(); ++i) {
    EXPECT_EQ(e[i].what, "stay");
    if (i > 0) {
      EXPECT_EQ(e[i].step, e[i - 1].step + 1) << "one stay per step, no gaps";
    }
  }
  EXPECT_EQ(e.back().what, "exit");
  // The exit comes in the first step without overlap, directly after the last stay.
  EXPECT_EQ(e.back().step, e[e.size() - 2].step + 1);
  EXPECT_EQ(e.front().otherName, "Shell");
  EXPECT_TRUE(e.front().other->object().compareTag("Player"));
  EXPECT_EQ(e.front().other->attachedRigidBody(), engine.world().find("Mover")->getComponent<RigidBody>());
  // The body's own object hears the same, with the zone as the other side.
  EXPECT_EQ(moverLog->count("stay"), stays);
  EXPECT_EQ(moverLog->count("exit"), 1);
  EXPECT_EQ(moverLog->entries.front().other, zone);
}

TEST_F(Triggers, LeavingByDestroyDeactivateOrSwitchOffIsAnExit) {
  const std::pair<const char*, std::function<void(SceneObject&)>> ways[] = {
      {"destroy", [&](SceneObject& o) { engine.world().destroy(o); }},
      {"deactivate", [](SceneObject& o) { o.setActive(false); }},
      {"switch off", [](SceneObject& o) { o.findChild("Shell")->getComponent<BoxCollider>()->setEnabled(false); }},
  };
  // Each pass puts a fresh mover at the zone's centre, lets it be heard, removes it in one way and
  // expects a single exit.
  for (const auto& [name, leave] : ways) {
    SCOPED_TRACE(name);
    zoneLog->entries.clear();
    RigidBody& body = mover({5, 0, 0}, {});
    // Shows at the end of the pass whether the object still exists, since one of the three ways
    // destroys it.
    Ref<SceneObject> root(&body.object());
    engine.runFor(0.1f);
    ASSERT_GT(zoneLog->count("stay"), 0);
    // Fetched before leaving, because the child can't be looked up once its root is destroyed.
    // Afterwards the pointer is only compared.
    Collider* shell = body.object().findChild("Shell")->getComponent<BoxCollider>();
    leave(body.object());
    engine.runFrame();
    ASSERT_EQ(zoneLog->count("exit"), 1);
    EXPECT_EQ(zoneLog->entries.back().other, shell);
    EXPECT_EQ(zoneLog->entries.back().otherName, "Shell");
    // Nothing more may arrive after the exit, neither a second exit nor a late stay.
    size_t before = zoneLog->entries.size();
    engine.runFor(0.2f);
    EXPECT_EQ(zoneLog->entries.size(), before);
    // Clears away the movers that were only deactivated or switched off, so that the next pass
    // starts without them.
    if (root) engine.world().destroy(*root);
    engine.runFrame();
  }
}

TEST_F(Triggers, DestroyingTheZoneTellsTheBodyInside) {
  mover({5, 0, 0}, {});
  engine.runFor(0.1f);
  engine.world().destroy(zone->object());
  engine.runFrame();
  ASSERT_FALSE(moverLog->entries.empty());
  EXPECT_EQ(moverLog->entries.back().what, "exit");
  // The log reads this name inside the exit handler, so the zone's object has to be readable while
  // the exit is delivered.
  EXPECT_EQ(moverLog->entries.back().otherName, "Zone");
  EXPECT_EQ(moverLog->count("exit"), 1);
}

TEST_F(Triggers, VelocityWrittenInAStayHandlerActsFromTheNextStep) {
  // The way a stop zone damps a bus: each stay divides the speed by (1 + friction).
  RigidBody& body = mover({3.5f, 0, 0}, {4, 0, 0});
  std::vector<float> seen;
  zoneLog->onStay = [&](Collider& other) {
    // The collider is on the child; the body to slow down is found through it.
    RigidBody* b = other.attachedRigidBody();
    seen.push_back(b->transform().position().x);
    b->setVelocity(b->velocity() / 2);
  };
  engine.runFor(0.5f);
  ASSERT_GE(seen.size(), 6u);
  // Entered at 4 a second; after the k-th stay the next step moves 0.02 * 4 / 2^k.
  for (size_t k = 1; k < 6; ++k)
    EXPECT_NEAR(seen[k] - seen[k - 1], 0.02f * 4 / std::pow(2.0f, float(k)), 1e-5f) << k;
  // Twelve halvings already bring 4 below 0.001, and half a second holds 25 steps.
  EXPECT_LT(body.velocity().x, 1e-3f);
}

TEST_F(Triggers, EachOverlappingColliderOfABodyIsReported) {
  SceneObject& root = engine.world().create("Bus");
  root.transform().setPosition({5, 0, 2});
  // With the root at z = 2, Front lands at z = 0 inside the zone and Back at z = 4, well past the
  // zone's edge at z = 1. A report must name the collider that overlaps, not merely its body.
  for (auto [name, z] : {std::pair{"Front", -2.0f}, std::pair{"Back", 2.0f}}) {
    SceneObject& part = engine.world().create(name, &root);
    part.transform().setLocalPosition({0, 0, z});
    part.addComponent<BoxCollider>();
  }
  root.addComponent<RigidBody>().setUseGravity(false);
  engine.runFor(0.1f);
  ASSERT_GT(zoneLog->count("stay"), 0);
  for (const auto& e : zoneLog->entries) EXPECT_EQ(e.otherName, "Front");
}

// Turned boxes whose bounds overlap: a zone hears the box only while the boxes themselves
// overlap. Pairs are made on either side of a plane 1 cm apart (kept apart whichever axis
// separates them, often an edge of each), or around a point inside both.
TEST(TurnedTriggers, AZoneHearsABoxExactlyWhileTheBoxesOverlap) {
  Engine engine;
  const Quat zoneTurn = Quat::euler(20, 35, -10);
  const Vec3 zoneSize{4, 2, 6};
  SceneObject& zone = engine.world().create("Zone");
  zone.transform().setRotation(zoneTurn);
  auto& box = zone.addComponent<BoxCollider>();
  box.setSize(zoneSize);
  box.setTrigger(true);
  auto& log = zone.addComponent<TriggerLog>();
  SceneObject& mover = engine.world().create("Mover");
  const Vec3 moverSize{1, 3, 0.5f};
  mover.addComponent<BoxCollider>().setSize(moverSize);
  // Kinematic, so that the box stays where each case puts it.
  mover.addComponent<RigidBody>().setKinematic(true);
  auto& physics = engine.service<PhysicsWorld>();

  std::mt19937 random(11);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto direction = [&] { return Vec3{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}.normalized(); };
  // How far a box of `size` turned by `turn` reaches along `n`.
  auto reach = [](Quat turn, Vec3 size, Vec3 n) {
    // Projects the three half extents onto `n` and adds them up. An unturned box of size 4, 2, 6
    // reaches 2 along X. Two boxes whose centres lie further apart along `n` than the sum of their
    // reaches can't touch.
    return 0.5f * (std::abs(dot(turn * Vec3::right(), n)) * size.x + std::abs(dot(turn * Vec3::up(), n)) * size.y +
                   std::abs(dot(turn * Vec3::forward(), n)) * size.z);
  };
  auto inside = [&](Quat turn, Vec3 size) {
    // Stays within 0.45 of the size where the face is at 0.5, so the point lies properly inside:
    // at most 2.7 of 3 along a side of 6.
    return turn * Vec3{uniform(-0.45f, 0.45f) * size.x, uniform(-0.45f, 0.45f) * size.y,
                       uniform(-0.45f, 0.45f) * size.z};
  };
  int apartWithBoundsMet = 0;
  for (int i = 0; i < 400; ++i) {
    Quat turn = Quat::euler(uniform(-180, 180), uniform(-180, 180), uniform(-180, 180));
    bool apart = i % 2 == 0;
    Vec3 at;
    if (apart) {
      Vec3 n = direction();
      // At right angles to `n`, so sliding along it varies the placement and leaves the 1 cm gap
      // as it is.
      Vec3 along = cross(n, direction()).normalized() * uniform(0, 2);
      at = n * (reach(zoneTurn, zoneSize, n) + reach(turn, moverSize, n) + 0.01f) + along;
      bool boundsMet = true;
      for (Vec3 axis : {Vec3::right(), Vec3::up(), Vec3::forward()})
        boundsMet = boundsMet && std::abs(dot(at, axis)) < reach(zoneTurn, zoneSize, axis) + reach(turn, moverSize, axis);
      // Counts the separated pairs whose upright bounds still overlap, the cases a bounds test
      // alone would get wrong.
      apartWithBoundsMet += boundsMet;
    } else {
      // Brings a point inside the mover onto a point inside the zone, which is at the origin, so
      // the two share that point.
      at = inside(zoneTurn, zoneSize) - inside(turn, moverSize);
    }
    mover.transform().setPosition(at);
    mover.transform().setRotation(turn);
    log.entries.clear();
    // Exactly one step per case, so an overlap gives one stay. An exit left over from the case
    // before may arrive here too, but isn't counted as a stay.
    physics.physicsStep(GameClock::kPhysicsStep);
    EXPECT_EQ(log.count("stay"), apart ? 0 : 1) << "case " << i << (apart ? ", apart" : ", overlapping");
  }
  // Out of 200 separated pairs.
  EXPECT_GT(apartWithBoundsMet, 50) << "few cases test more than the bounds";
}

TEST_F(Triggers, ATriggerCarriedByABodyMeetsStaticColliders) {
  makeStaticBox(engine, "Wall", {5, 0, 10}, {1, 1, 1});
  SceneObject& car = engine.world().create("Car");
  car.transform().setPosition({5, 0, 0});
  SceneObject& sensor = engine.world().create("Sensor", &car);
  auto& box = sensor.addComponent<BoxCollider>();
  box.setTrigger(true);
  auto& log = sensor.addComponent<TriggerLog>();
  auto& body = car.addComponent<RigidBody>();
  body.setUseGravity(false);
  // Covers 15 units in the run, which carries the sensor out of the zone and right through the
  // wall at z = 10.
  body.setVelocity({0, 0, 10});
  engine.runFor(1.5f);
  EXPECT_GT(log.count("stay"), 5);
  EXPECT_EQ(log.count("exit"), 2);  // the zone it started in, then the wall
  std::vector<std::string> met;
  // Folds a run of reports with the same name into one, leaving the order in which things were
  // met.
  for (const auto& e : log.entries)
    if (met.empty() || met.back() != e.otherName) met.push_back(e.otherName);
  EXPECT_EQ(met, (std::vector<std::string>{"Zone", "Wall"}));
}

}  // namespace
