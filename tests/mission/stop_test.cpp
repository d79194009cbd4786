#include <gtest/gtest.h>

#include "game_types/game_types.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/driving_readout.h"
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"

using namespace citybus;

namespace {

// A zone at the origin with no physics stepping: the tests call its handlers as the physics
// world would, with a player's collider whose body is on the collider's parent.
class Zone : public ::testing::Test {
 protected:
  Zone() {
    SceneObject& stopObject = engine.world().create("Stop");
    stopObject.addComponent<BusStopScript>();
    SceneObject& z = engine.world().create("Zone", &stopObject);
    engine.world().create("BusStopMarker", &z);
    engine.world().create("Area", &z).addComponent<MeshRenderer>();
    zone = &z.addComponent<BusStopAreaScript>();
    zone->tolarance = {2, 3};
    zone->maxSpeed = 1;
    zone->areaFriction = 0;
    zone->tolaranceAreaFriction = 1;
    zone->angleDifferenceTolarance = 20;
    zone->showArea = true;
    zone->showOnEnter = true;
    zone->markerEffectHeight = 0.5f;
    zone->markerEffectSpeed = 1;

    SceneObject& busRoot = engine.world().create("Bus");
    body = &busRoot.addComponent<RigidBody>();
    SceneObject& shell = engine.world().create("Body", &busRoot);
    shell.setTag("Player");
    collider = &shell.addComponent<BoxCollider>();
    zone->Activate();
  }

  void place(Vec3 position, float yaw, float speed) {
    body->transform().setPosition(position);
    body->transform().setEulerAngles({0, yaw, 0});
    body->setVelocity(body->transform().forward() * speed);
  }
  float speed() const { return body->velocity().length(); }
  bool reported() const { return zone->disabled; }

  Engine engine;
  BusStopAreaScript* zone = nullptr;
  RigidBody* body = nullptr;
  BoxCollider* collider = nullptr;
};

struct Heading {
  float zoneYaw, busYaw, tolerance;
  bool passes;
};

TEST_F(Zone, HeadingIsTheZonesYawPlusNinetyWithinTheTolerance) {
  for (Heading h : {Heading{0, 95, 20, true}, Heading{0, 115, 20, false}, Heading{0, 75, 20, true},
                    Heading{300, 10, 25, true}, Heading{300, 10, 15, false}}) {
    SCOPED_TRACE(testing::Message() << h.zoneYaw << " " << h.busYaw << " " << h.tolerance);
    zone->Activate();
    zone->transform().setEulerAngles({0, h.zoneYaw, 0});
    zone->angleDifferenceTolarance = h.tolerance;
    place({0, 0, 0}, h.busYaw, 0.0005f);
    zone->onTriggerStay(*collider);
    EXPECT_EQ(reported(), h.passes);
    EXPECT_EQ(speed() == 0.0f, h.passes);
  }
}

TEST_F(Zone, ABusIsReportedOnlyOnceItsDampedSpeedIsBelowAThousandth) {
  zone->areaFriction = 0.1f;
  place({0, 0, 0}, 90, 0.0009f * 1.1f);
  zone->onTriggerStay(*collider);
  EXPECT_TRUE(reported());

  zone->Activate();
  place({0, 0, 0}, 90, 0.002f * 1.1f);
  zone->onTriggerStay(*collider);
  EXPECT_FALSE(reported());
  EXPECT_NEAR(speed(), 0.001f, 1e-6);  // damped by both frictions
  zone->onTriggerStay(*collider);
  EXPECT_TRUE(reported());
  EXPECT_EQ(speed(), 0.0f);
}

// A bus that has all but stopped near the open zone, outside its box, is told which way the
// box lies, from where the bus faces; nothing far off, when moving or when the zone is closed.
TEST_F(Zone, ABusStandingShortOfTheBoxIsToldWhichWayItLies) {
  using Cue = DrivingReadout::Cue;
  // The zone at the origin faces yaw 0, so its way is +X; its box is 2 along X by 3 along Z.
  const Vec3 east{1, 0, 0}, west{-1, 0, 0};
  struct Case {
    const char* what;
    Vec3 at, forward;
    float speed;
    ZoneState state;
    Cue cue;
  };
  const Case cases[] = {
      {"short of the box", {-5, 0, 0}, east, 0.2f, ZoneState::Inside, Cue::PullForward},
      {"past it", {5, 0, 0}, east, 0.2f, ZoneState::Inside, Cue::BackUp},
      {"short of it, turned round", {-5, 0, 0}, west, 0, ZoneState::Inside, Cue::BackUp},
      {"short of the zone itself", {-15, 0, 0}, east, 0, ZoneState::Outside, Cue::PullForward},
      {"beside the box", {1, 0, 4}, east, 0, ZoneState::Inside, Cue::InLane},
      {"on the box's edge", {-2, 0, 0}, east, 0, ZoneState::Inside, Cue::PullForward},
      {"far off", {-30, 0, 0}, east, 0, ZoneState::Outside, Cue::None},
      {"on the crossing street", {-10, 0, -8}, {0, 0, 1}, 0, ZoneState::Outside, Cue::None},
      {"still driving", {-5, 0, 0}, east, 1, ZoneState::Inside, Cue::None},
      {"the zone closed", {-5, 0, 0}, east, 0, ZoneState::Closed, Cue::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopZone z{&zone->object(), zone->tolarance, zone->maxSpeed, c.state};
    EXPECT_EQ(DrivingReadout::placeCue(z, c.at, c.forward, c.speed), c.cue);
  }
  // A zone whose way runs along Z takes the box's other half-size along the road.
  zone->transform().setEulerAngles({0, 270, 0});
  StopZone z{&zone->object(), zone->tolarance, zone->maxSpeed, ZoneState::Inside};
  EXPECT_EQ(DrivingReadout::placeCue(z, {0, 0, -2.5f}, {0, 0, 1}, 0), Cue::None);
  EXPECT_EQ(DrivingReadout::placeCue(z, {0, 0, -3.5f}, {0, 0, 1}, 0), Cue::PullForward);
}

// The zone keeps what it found at its last stay step, and the read-out's cue follows from it
// alone: the zone is the one place where box, heading and speed are judged.
TEST_F(Zone, ItsStateGivesTheReadOutsCue) {
  using Cue = DrivingReadout::Cue;
  struct Case {
    const char* what;
    Vec3 at;
    float yaw, speed;
    ZoneState state;
    Cue cue;
  };
  const Case cases[] = {
      {"short of the box", {3, 0, 0}, 90, 0.5f, ZoneState::Inside, Cue::None},
      {"facing the wrong way", {0, 0, 0}, 180, 0.5f, ZoneState::WrongWay, Cue::TurnTheBus},
      {"too fast", {0, 0, 0}, 90, 4, ZoneState::TooFast, Cue::SlowDown},
      {"slow and straight", {0, 0, 0}, 90, 0.5f, ZoneState::Holding, Cue::Hold},
      {"brought to a standstill", {0, 0, 0}, 90, 0.0005f, ZoneState::Done, Cue::Boarding},
  };
  EXPECT_EQ(zone->state(), ZoneState::Outside);
  EXPECT_EQ(DrivingReadout::cueFor(zone->state(), false), Cue::None);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zone->Activate();
    place(c.at, c.yaw, c.speed);
    zone->onTriggerStay(*collider);
    EXPECT_EQ(zone->state(), c.state);
    EXPECT_EQ(DrivingReadout::cueFor(zone->state(), false), c.cue);
  }
  // Boarding goes on after the route has moved to the next stop, whose zone is still closed.
  zone->Deactivate();
  EXPECT_EQ(zone->state(), ZoneState::Closed);
  EXPECT_EQ(DrivingReadout::cueFor(zone->state(), true), Cue::Boarding);
  EXPECT_EQ(DrivingReadout::cueFor(zone->state(), false), Cue::None);
  // Leaving an open zone makes it outside again.
  zone->Activate();
  place({0, 0, 0}, 90, 4);
  zone->onTriggerStay(*collider);
  zone->onTriggerExit(*collider);
  EXPECT_EQ(zone->state(), ZoneState::Outside);
}

TEST_F(Zone, TooFastOrOutsideTheBoxIsOnlyDampedByTheZone) {
  zone->areaFriction = 1;
  place({0, 0, 0}, 90, 2.0f);  // 1 after the zone's damping: not below the limit
  zone->onTriggerStay(*collider);
  EXPECT_NEAR(speed(), 1.0f, 1e-5);
  EXPECT_FALSE(reported());

  zone->mrenabled(false);
  place({2, 0, 0}, 90, 0.0004f);  // exactly on the box edge counts as outside
  zone->onTriggerStay(*collider);
  EXPECT_FALSE(reported());
  EXPECT_TRUE(zone->mrenabled());  // shown, as showOnEnter asks
  EXPECT_NEAR(speed(), 0.0002f, 1e-7);
}

TEST_F(Zone, AClosedZoneIgnoresTheBusAndLeavingDoesNotReopenIt) {
  zone->Deactivate();
  place({0, 0, 0}, 90, 0.5f);
  zone->onTriggerStay(*collider);
  EXPECT_NEAR(speed(), 0.5f, 1e-6);
  zone->onTriggerExit(*collider);
  EXPECT_TRUE(zone->closed);
  EXPECT_TRUE(zone->disabled);
  EXPECT_FALSE(zone->marketEnabled);

  zone->Activate();
  place({0, 0, 0}, 90, 0.0005f);
  zone->onTriggerStay(*collider);
  ASSERT_TRUE(reported());
  zone->onTriggerExit(*collider);  // a reached zone that is not closed opens again
  EXPECT_FALSE(zone->disabled);
  EXPECT_TRUE(zone->marketEnabled);
}

TEST_F(Zone, OthersThanThePlayerNeverAffectTheZone) {
  collider->object().setTag("Untagged");
  place({0, 0, 0}, 90, 0.0005f);
  zone->onTriggerStay(*collider);
  EXPECT_FALSE(reported());
  EXPECT_NEAR(speed(), 0.0005f, 1e-7);
}

TEST_F(Zone, TheMarkerBobsAroundItsRestAndGoesBackWhenHidden) {
  SceneObject& marker = *zone->object().findChild("BusStopMarker");
  engine.runFrame(0.02f);  // the stop starts and closes its zone
  zone->Activate();
  float top = 0, bottom = 0;
  for (int i = 0; i < 300; ++i) {
    engine.runFrame(0.02f);
    float y = marker.transform().localPosition().y;
    top = std::max(top, y);
    bottom = std::min(bottom, y);
    if (i == 10) {
      EXPECT_GT(y, 0.15f);  // it starts upward at its speed
    }
  }
  EXPECT_NEAR(top, 0.52f, 0.03f);
  EXPECT_NEAR(bottom, -0.52f, 0.03f);
  zone->disableMarker();
  EXPECT_NEAR(marker.transform().localPosition().y, 0, 1e-4);
  EXPECT_FALSE(marker.activeSelf());
}

TEST(Stop, EnableAnimationPicksEachPassengerGroupWithEqualChance) {
  Engine engine;
  SceneObject& o = engine.world().create("Stop");
  auto& stop = o.addComponent<BusStopScript>();
  stop.animationTag = "Group";
  for (int i = 1; i <= 3; ++i) engine.world().create("Group" + std::to_string(i), &o).setActive(false);
  int seen[4] = {};
  stop.animationNumber = 3;
  for (int i = 0; i < 3000; ++i) {
    stop.EnableAnimation();
    int k = stop.animationName.back() - '0';
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 3);
    ++seen[k];
    EXPECT_TRUE(o.findChild(stop.animationName)->activeSelf());
  }
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(seen[k], 1000, 120);
  stop.animationNumber = 1;
  stop.EnableAnimation();
  EXPECT_EQ(stop.animationName, "Group1");
}

}  // namespace
