/*
 * Plays route scenes and checks how stops, pay, the deadline, the guiding arrow and the bus's
 * finish behave. play() stores the level name, loads the scene and runs it for 1.1 s, which the
 * timed tests must count in. Stops, wins and losses are then brought about by calling the scripts
 * directly or by running out the clock, not by driving. The effects are read back from the route
 * script, its published status, the profile's gold, the panel texts and the recorded ad requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "ads/ad_requests.h"
#include "mission/back_down_counter_script.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/material_loader.h"
#include "mission/route_status.h"
#include "mission/start_point_script.h"
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "profile/database.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

class Route : public ::testing::Test {
 protected:
  Route() {
    // Created before the scenes are loaded and still reached through Analytics::instance() after
    // play(), so one event list spans several plays in a test.
    engine->world().create("Analytics").addComponent<Analytics>();
  }

  // Loads a route scene as a mission (or free map) named `level` and runs until its first stop
  // is open.
  void play(const char* scene, const char* level) {
    store().setString("LoadingLevel", level);
    ASSERT_TRUE(engine->scenes().loadNow(scene));
    route = StartPointScript::sp();
    engine->runFor(1.1f);
    route = StartPointScript::sp();
    ASSERT_TRUE(route);
  }
  KeyValueStore& store() { return engine->service<KeyValueStore>(); }
  BusStopScript& stop(int i) { return *route->busStops[i]->getComponent<BusStopScript>(); }
  // What the route tells the autopilot and the play commands.
  RouteStatus status() {
    std::optional<RouteStatus> s = CurrentRoute::of(*engine).status();
    // ADD_FAILURE marks the test failed without leaving it, so a default status is returned to
    // keep the caller's expressions valid.
    if (!s) ADD_FAILURE() << "no route is running";
    return s.value_or(RouteStatus{});
  }
  SceneObject* zoneOf(int i) { return &stop(i).area->object(); }
  // What the zone does when the bus has stopped in it.
  void complete(int i) { stop(i).StopDetected(*stop(i).area); }
  SceneObject* find(const char* path) { return engine->world().find(path); }
  // Returns "<hidden>" when the object is missing or inactive, so a comparison fails with a
  // readable value instead of following a null pointer. An object that is found must carry a Text.
  std::string text(const char* path) {
    SceneObject* o = engine->world().find(path);
    return o ? o->getComponent<Text>()->text : "<hidden>";
  }

  // The engine has to be declared before the ads recorder: members are built in this order, and
  // the recorder's initialiser dereferences the engine. Destruction runs the other way, so the
  // recorder goes first.
  std::unique_ptr<Engine> engine = gameEngineOn(CITYBUS_FIXTURE_DIR "/mission");
  RecordingAds ads{*engine};
  Ref<StartPointScript> route;
};

TEST_F(Route, AThreeStopMissionOpensItsStopsInOrderAndWinsAtTheLast) {
  play("Route", "7");
  Database& profile = Database::Instance();
  int gold = profile.Gold();
  ASSERT_TRUE(route->bus);
  auto* controller = route->bus->getComponent<VehicleController>();
  EXPECT_TRUE(controller->enabled());
  EXPECT_TRUE(controller->semiAutomaticGearbox);
  EXPECT_EQ(find("CameraRig")->getComponent<VehicleCamera>()->target(), route->bus.get());
  EXPECT_EQ(route->busStopIndex, 0);
  EXPECT_FALSE(stop(0).area->disabled);
  EXPECT_TRUE(stop(1).area->disabled);
  EXPECT_EQ(status().stopsDone, 0);
  EXPECT_EQ(status().stopsWanted, 3);
  EXPECT_EQ(status().zone->object, zoneOf(0));
  EXPECT_EQ(status().bus, route->bus.get());
  EXPECT_EQ(status().outcome, RouteOutcome::Driving);
  EXPECT_EQ(status().timeLimit, 120);

  complete(2);  // not the target: nothing moves
  EXPECT_EQ(route->busStopIndex, 0);
  EXPECT_EQ(status().stopsDone, 0);

  complete(0);
  EXPECT_EQ(route->busStopIndex, 1);
  EXPECT_EQ(status().stopsDone, 1);
  EXPECT_EQ(status().zone->object, zoneOf(1));
  EXPECT_TRUE(stop(0).area->closed);
  EXPECT_FALSE(stop(0).enabled);
  EXPECT_FALSE(stop(1).area->closed);

  engine->runFor(4.5f);  // the boarding scene gives control back
  complete(1);
  engine->runFor(4.5f);
  complete(2);
  // The index names the target stop and does not count: after the third stop it stays at 2, while
  // stopsDone reaches 3.
  EXPECT_EQ(route->busStopIndex, 2);
  EXPECT_EQ(status().stopsDone, 3);
  EXPECT_EQ(status().outcome, RouteOutcome::Won);
  EXPECT_EQ(engine->clock().timeScale(), 0.0f);
  EXPECT_EQ(profile.Gold(), gold + 500);
  EXPECT_TRUE(profile.CheckLevel("8"));
  EXPECT_EQ(text("Canvas/WinPanel/Gain"), "500");
  EXPECT_EQ(text("Canvas/WinPanel/NewLevel"), "8");
  ASSERT_FALSE(Analytics::instance()->events().empty());
  EXPECT_EQ(Analytics::instance()->events().back(), "LevelNo8");
  EXPECT_EQ(ads.requests.back(), "NetA_NetB");
  EXPECT_FALSE(stop(2).area->closed);  // the last stop stays reached
}

TEST_F(Route, WinningTheLastMissionOrAFreeMapNameOpensNothing) {
  // Winning still pays 500 for each of these names; what must stay unchanged is the list of open
  // levels and the number of analytics events. The starting values are read anew in each round
  // because the profile carries its gold over from the round before.
  for (const char* level : {"30", "FREE 2", ""}) {
    SCOPED_TRACE(level);
    play("Route", level);
    Database& profile = Database::Instance();
    auto levels = profile.Levels();
    size_t events = Analytics::instance()->events().size();
    int gold = profile.Gold();
    route->Win();
    EXPECT_EQ(profile.Gold(), gold + 500);
    EXPECT_EQ(profile.Levels(), levels);
    EXPECT_EQ(Analytics::instance()->events().size(), events);
  }
}

TEST_F(Route, AFreeMapPaysEveryStopAddsTimeAndNeverRepeatsAStop) {
  play("FreeRoute", "FREE 1");
  Database& profile = Database::Instance();
  int gold = profile.Gold();
  float ending = route->endingTime;
  EXPECT_EQ(route->firstGain, 100);
  EXPECT_EQ(route->gain, 0);
  for (int i = 0; i < 3; ++i) {
    // Completing a stop that is not the target changes nothing, so the current index is read each
    // time. It is also kept to show that the next target differs from the stop just served.
    int previous = route->busStopIndex;
    complete(previous);
    EXPECT_NE(route->busStopIndex, previous);
    EXPECT_FALSE(stop(route->busStopIndex).area->closed);
    engine->runFor(4.5f);
  }
  // Three stops at a firstGain of 100 each make 300, both in the profile and in the route's
  // running gain. The same three stops move the deadline by 3 * 20 = 60 s.
  EXPECT_EQ(profile.Gold(), gold + 300);
  EXPECT_EQ(route->gain, 300);
  EXPECT_EQ(status().stopsDone, 3);
  EXPECT_EQ(status().stopsWanted, 0);  // no end
  EXPECT_EQ(status().zone->object, zoneOf(route->busStopIndex));
  EXPECT_NEAR(route->endingTime, ending + 60, 1e-3);
  EXPECT_EQ(engine->clock().timeScale(), 1.0f);
}

TEST_F(Route, GoldPaidNearTheIntLimitStopsAtIt) {
  const int max = std::numeric_limits<int>::max();
  play("Route", "7");
  // A win's 500 on top of max - 100 would pass the int range by 400, so the sum has to be cut off
  // at max instead of overflowing. In the free map below, a stop's 100 on max - 50 goes over by
  // 50.
  Database::Instance().Gold(max - 100);
  route->Win();
  EXPECT_EQ(Database::Instance().Gold(), max);

  play("FreeRoute", "FREE 1");
  Database::Instance().Gold(max - 50);
  complete(route->busStopIndex);
  EXPECT_EQ(Database::Instance().Gold(), max);
}

TEST_F(Route, TheDeadlineLosesAndExtraTimeBringsThePlayerBack) {
  play("Route", "3");
  // With the 1.1 s from play() this reaches 119.6 s, just short of the 120 s limit; the next
  // second carries it past.
  engine->runFor(118.5f);  // 120 s after the start point started
  EXPECT_FALSE(find("Canvas/LosePanel"));
  engine->runFor(1.0f);
  EXPECT_TRUE(find("Canvas/LosePanel"));
  EXPECT_EQ(engine->clock().timeScale(), 0.0f);
  EXPECT_EQ(ads.requests.back(), "NetB_NetA");
  EXPECT_EQ(text("Canvas/LosePanel/Gain"), "500");
  EXPECT_EQ(status().outcome, RouteOutcome::Lost);
  EXPECT_LE(status().timeLeft, 0);

  route->GiveExtraTime();
  EXPECT_EQ(status().outcome, RouteOutcome::Driving);
  // The loss stops the game clock at the deadline, so the rest of that last second costs nothing
  // and the 30 s are granted from about zero.
  EXPECT_NEAR(status().timeLeft, 30, 0.1);
  EXPECT_FALSE(find("Canvas/LosePanel"));
  EXPECT_EQ(engine->clock().timeScale(), 1.0f);
  EXPECT_NEAR(route->getRemainingTime(), 30, 0.1);
  engine->runFor(29.5f);
  EXPECT_FALSE(find("Canvas/LosePanel"));
  engine->runFor(1.0f);
  EXPECT_TRUE(find("Canvas/LosePanel"));
}

TEST_F(Route, EachDeadlineLosesOnceHoweverManyTimeOutsArePending) {
  // A loss is recognised by its ad request: losing asks for "NetB_NetA", while winning asks for
  // "NetA_NetB". Counting these tells how often the route was lost, which the panel alone cannot
  // show.
  auto losses = [&] { return std::count(ads.requests.begin(), ads.requests.end(), "NetB_NetA"); };
  // Each leaves more than one TimeOut pending for one deadline.
  struct Case {
    const char* name;
    bool atDeadline;  // lost when the time ran out (else by the scene, with time left)
    int grants;       // extra-time offers taken after the loss
  };
  const Case cases[] = {
      {"lost by the scene with time left, then extra time", false, 1},
      {"lost at the deadline, then extra time twice", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    play("Route", "3");
    ads.requests.clear();
    const float deadline = route->endingTime;
    if (c.atDeadline)
      engine->runFor(119.5f);
    else
      route->Lose();
    // Two grants after one loss add up: the deadline moves from 120 s to 180 s, although the
    // second is taken while the route is already running again.
    for (int i = 0; i < c.grants; ++i) route->GiveExtraTime();
    // Counted after the grants, so the loss that set up the case is already included and exactly
    // one more may follow.
    long before = losses();
    // Stops half a second before the moved deadline, whatever the case. Lost by the scene at about
    // 1.1 s with one grant, some 148.9 s remain; lost at the deadline with two grants, about 60 s
    // remain. A time-out left over from an earlier deadline would fire within this run.
    engine->runFor(route->getRemainingTime() - 0.5f);
    EXPECT_EQ(losses(), before) << "lost early";
    EXPECT_EQ(engine->clock().timeScale(), 1.0f);
    engine->runFor(1.0f);
    EXPECT_EQ(losses(), before + 1);
    EXPECT_TRUE(find("Canvas/LosePanel"));
    EXPECT_EQ(route->endingTime, deadline + 30 * c.grants);
  }
}

TEST_F(Route, AMovedDeadlineIsNotLostEarly) {
  play("FreeRoute", "FREE 1");
  complete(route->busStopIndex);  // +20 s
  // This reaches 120.6 s, past the deadline as it stood before the stop was served; the later run
  // reaches 140.6 s, past the one moved by 20 s.
  engine->runFor(119.5f);
  EXPECT_FALSE(find("Canvas/LosePanel"));
  engine->runFor(20.0f);
  EXPECT_TRUE(find("Canvas/LosePanel"));
}

TEST_F(Route, TheCounterShowsMinutesAndSecondsTruncated) {
  struct Case { float seconds; const char* shown; };
  // Minutes and seconds are each cut toward zero and not padded: 125.7 is 2 minutes and 5.7
  // seconds, shown as "2:5". Below zero both parts carry the sign, so -65 gives "-1:-5", while
  // -5.5 has no whole minute and gives "0:-5".
  for (Case c : {Case{125.7f, "2:5"}, Case{59.99f, "0:59"}, Case{-5.5f, "0:-5"}, Case{0, "0:0"},
                 Case{-65, "-1:-5"}})
    EXPECT_EQ(BackDownCounterScript::Format(c.seconds), c.shown) << c.seconds;
  play("Route", "1");
  engine->runFor(1.0f);
  EXPECT_EQ(text("Canvas/Counter"), "1:58");  // two updates: 119.x s, then 118.x s left
}

TEST_F(Route, TheArrowShowsBeyondItsDistanceAndPointsAlongTheWay) {
  play("Route", "1");
  SceneObject* rig = find("CameraRig");
  // The rig stays where it is put rather than chasing the bus.
  rig->getComponent<VehicleCamera>()->setTarget(nullptr);
  // The stop lies at z = 100. The rig is put 26 before it and later 24 before it, one on each side
  // of the distance at which the arrow disappears; a frame must run after each move for the arrow
  // to follow.
  rig->transform().setPosition({-4, 0, 100 - 26});
  engine->runFrame();
  SceneObject* arrow = rig->findChild("arrow");
  EXPECT_TRUE(arrow->activeSelf());
  ASSERT_TRUE(route->guide().path()) << "no way along the streets to the stop";
  Vec3 aim = route->guide().pointAhead(StartPointScript::kArrowAhead) - arrow->transform().position();
  // Dividing by the length of aim turns the dot product into the cosine of the angle between the
  // two directions; above 0.999 the arrow is within about 2.6 degrees of the way.
  EXPECT_GT(dot(arrow->transform().forward(), aim) / aim.length(), 0.999f);
  rig->transform().setPosition({-4, 0, 100 - 24});
  engine->runFrame();
  EXPECT_FALSE(arrow->activeSelf());
}

TEST_F(Route, TheBusIsSpawnedAtTheStartWithItsSavedFinish) {
  // The finish has to be saved before play(), because the bus is spawned and painted while the
  // scene starts.
  Database::Instance().CurrentBusMaterialIndex(1);
  play("Route", "1");
  SceneObject& bus = *route->bus;
  auto* body = bus.findChild("Body")->getComponent<MeshRenderer>();
  EXPECT_EQ(body->material()->object().name(), "Red");
  EXPECT_EQ(bus.findChild("RearDoor")->getComponent<MeshRenderer>()->material(), body->material());
  EXPECT_FALSE(find("Route/StartPoint")->getComponent<MeshRenderer>()->enabled());

  auto& loader = *bus.getComponent<MaterialLoader>();
  // With the list emptied, index 0 is out of range, so LoadMaterial has nothing to apply and must
  // leave the renderers as they are.
  loader.colors.clear();
  loader.currentMaterialIndex = 0;
  loader.LoadMaterial();
  EXPECT_EQ(body->material()->object().name(), "Red");  // an empty list keeps the look
}

}  // namespace
