/*
 * Checks what the level selector makes of the Mode and LoadingLevel it finds in the store when a
 * city loads. In mode 1 it spawns the player's bus at a random spawn point while the scene is
 * being created; in mode 2 it switches on the set-up that serves the target and leaves the bus to
 * that set-up's route controller; other modes change nothing. The tests therefore hand over first,
 * load second, and choose between create and open by whether frames may have run.
 */
#include <gmock/gmock.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "flow.h"
#include "mission/level_selector.h"
#include "mission/start_point_script.h"
#include "platform/rendering.h"
#include "platform/vehicle.h"

using namespace citybus;
using ::testing::UnorderedElementsAreArray;

namespace {

class Selector : public flow::Flow {
 protected:
  // Must come before the scene is loaded. An empty level leaves the key as it is, so a value from
  // an earlier call in the same test stays.
  void handOver(int mode, const std::string& level = "") {
    store().setInt("Mode", mode);
    if (!level.empty()) store().setString("LoadingLevel", level);
  }
  // Loads the scene without running a frame: only creation hooks have run.
  void create(std::string_view scene) {
    ASSERT_TRUE(engine.scenes().loadNow(scene)) << scene;
  }
  LevelSelector& selector() { return component<LevelSelector>("Selector"); }
  std::vector<SceneObject*> buses() { return engine.world().findAllWithTag("Player"); }
  // Names the set-ups whose own switch is on, in child order; switched-off children are walked
  // too.
  std::vector<std::string> activeSetups() {
    std::vector<std::string> on;
    SceneObject& s = object("Selector");
    for (size_t i = 0; i < s.childCount(); ++i)
      if (s.child(i).activeSelf()) on.push_back(s.child(i).name());
    return on;
  }
  SceneObject* followed(std::string_view cameraPath) {
    return component<VehicleCamera>(cameraPath).target();
  }
};

TEST_F(Selector, FreeModeSpawnsTheBusWithItsFinishBeforeAnythingStarts) {
  handOver(1, "1");
  // Picks the finish before the load, since the spawn reads it; index 1 shows up below as the
  // material "Blue".
  profile().CurrentBusMaterialIndex(1);
  create("SEHIR GUNDUZ");

  ASSERT_EQ(buses().size(), 1u) << "the bus is there before the first frame";
  SceneObject& bus = *buses()[0];
  EXPECT_EQ(bus.name(), "bus_modern");
  EXPECT_EQ(followed("Interface/FreeCamera"), &bus);
  EXPECT_FALSE(object("Interface/DriveCamera").findChild("arrow")->activeSelf());
  auto* controller = bus.getComponent<VehicleController>();
  EXPECT_TRUE(controller->enabled());
  EXPECT_TRUE(controller->semiAutomaticGearbox);
  EXPECT_EQ(bus.findChild("Body")->getComponent<MeshRenderer>()->material()->object().name(),
            "Blue");
  // The selector has done its work at creation and switches itself off, so the frames run later
  // must add neither a second bus nor the mission-mode log line.
  EXPECT_FALSE(selector().enabled());
  EXPECT_FALSE(object("Selector").getComponent<MeshRenderer>()->enabled());
  EXPECT_TRUE(log::contains("here"));

  engine.runFor(2);
  EXPECT_TRUE(activeSetups().empty()) << "free mode leaves the set-ups as authored";
  EXPECT_EQ(buses().size(), 1u);
  EXPECT_FALSE(log::contains("Level Selector Ended"));
}

TEST_F(Selector, FreeModeUsesEverySpawnPointAlike) {
  handOver(1);
  std::map<std::string, int> used;
  const int kLoads = 240;
  for (int seed = 1; seed <= kLoads; ++seed) {
    // A new seed per load makes the 240 draws differ from each other yet repeat exactly on every
    // run.
    engine.random().reseed(seed);
    create("SEHIR GUNDUZ");
    SceneObject& bus = *buses().at(0);
    for (const char* name : {"A", "B", "C"}) {
      Transform& point = object(std::string("Spawns/") + name).transform();
      // The bus is matched to its spawn point by position, within a millimetre-sized tolerance in
      // scene units, and must then also share the point's heading.
      if (distance(bus.transform().position(), point.position()) < 1e-3f) {
        EXPECT_NEAR(bus.transform().eulerAngles().y, point.eulerAngles().y, 1e-2f);
        ++used[name];
      }
    }
  }
  ASSERT_EQ(used.size(), 3u);
  for (const auto& [name, count] : used) {
    // An even split of 240 loads over three points is 80 each; counts from 51 to 109 pass, which
    // leaves room for chance but not for a favoured point.
    EXPECT_GT(count, kLoads / 3 - 30) << name;
    EXPECT_LT(count, kLoads / 3 + 30) << name;
  }
}

TEST_F(Selector, FreeModeWithOneSpawnPointAlwaysUsesIt) {
  handOver(1);
  for (int seed = 1; seed <= 20; ++seed) {
    engine.random().reseed(seed);
    create("Setups");
    // The position of the scene's single spawn point; twenty seeds would show a draw that runs
    // past the end of the list.
    EXPECT_LT(distance(buses().at(0)->transform().position(), Vec3{5, 0, -7}), 1e-3f);
  }
}

TEST_F(Selector, EachRespawnReplacesTheBusAndTheCameraFollowsTheNewest) {
  handOver(1);
  create("SEHIR GUNDUZ");
  // A Ref turns empty once its object is destroyed, so these two can tell later whether the old
  // buses are really gone.
  Ref<SceneObject> first(buses().at(0));
  selector().FreeRestart();
  // The frame lets the replaced bus go, so that the first bus found afterwards is the new one.
  engine.runFrame();
  Ref<SceneObject> second(buses().at(0));
  selector().FreeRestart();
  engine.runFrame();

  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  ASSERT_EQ(buses().size(), 1u);
  EXPECT_EQ(followed("Interface/FreeCamera"), buses()[0]);
  EXPECT_TRUE(buses()[0]->getComponent<VehicleController>()->enabled());
}

TEST_F(Selector, RespawnOutsideFreeModeDoesNothing) {
  handOver(2, "1");
  open("SEHIR GUNDUZ");
  selector().FreeRestart();
  engine.runFrame();
  // The one bus is the route controller's; a respawn here would have added or replaced it.
  EXPECT_EQ(buses().size(), 1u);
  EXPECT_FALSE(engine.world().find("Interface/FreeCamera"));
}

TEST_F(Selector, MissionModeSwitchesOnOnlyTheSetUpsThatServeTheTarget) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"1", {"1"}},         // not "10" nor "19"
      {"7", {"4,7"}},       // a shared set-up serves each listed mission
      {"4", {"4,7"}},
      {"4,7", {}},          // ...but not its whole name
      {"2,3", {"2,3"}},     // an untagged name is matched whole
      {"2", {}},
      {"FREE 1", {"FREE 1"}},
      {"5", {}},            // no match: every set-up off, "10" included
  };
  // The scene is authored with "10" switched on, so an empty expectation also proves that the
  // selector switches set-ups off.
  for (const auto& [target, expected] : cases) {
    handOver(2, target);
    open("Setups");
    EXPECT_THAT(activeSetups(), UnorderedElementsAreArray(expected)) << "target " << target;
    EXPECT_EQ(store().getInt("FreeMode"), 0);
  }
}

TEST_F(Selector, MissionModeReappliesTheQualityToTheSetUpSwitchedOn) {
  profile().QualityLevel(5);
  // Moves the live level away from the profile's 5, so that finding 5 after the load shows it was
  // applied again.
  engine.service<QualitySettings>().setLevel(1);
  handOver(2, "1");
  open("Setups");
  EXPECT_EQ(engine.service<QualitySettings>().level(), 5);
  EXPECT_TRUE(component<LensDirt>("Selector/1/Camera").enabled());
  EXPECT_TRUE(log::contains("Level Selector Ended"));
}

TEST_F(Selector, InMissionModeTheRouteControllerSpawnsTheOnlyBus) {
  handOver(2, "1");
  create("SEHIR GUNDUZ");
  EXPECT_TRUE(buses().empty()) << "the selector spawns nothing itself";
  // The selector needs one frame to switch the set-up on, and the route controller needs the next
  // to start and spawn.
  engine.runFrames(2);
  ASSERT_EQ(buses().size(), 1u);
  EXPECT_LT(distance(buses()[0]->transform().position(), Vec3{10, 0, 20}), 1e-3f);
  EXPECT_EQ(StartPointScript::sp()->bus.get(), buses()[0]);
  EXPECT_FALSE(engine.world().find("Interface/FreeCamera"));
}

TEST_F(Selector, AnyOtherModeLeavesTheSceneAsAuthored) {
  // Mode 0 and mode 3 lie on either side of the two modes in use.
  for (int mode : {0, 3}) {
    handOver(mode, "1");
    open("Setups");
    engine.runFrame();
    // Only "10" is on, as authored, although the target "1" would have switched it off in mission
    // mode.
    EXPECT_THAT(activeSetups(), UnorderedElementsAreArray({"10"})) << "mode " << mode;
    EXPECT_TRUE(buses().empty()) << "mode " << mode;
    EXPECT_TRUE(selector().enabled()) << "mode " << mode;
  }
}

TEST_F(Selector, MissingPiecesAreLoggedAndTheSceneGoesOn) {
  struct Case {
    const char* scene;
    int currentBus;
    std::vector<std::string> logged;
  };
  const std::vector<Case> cases = {
      {"Bare", 0, {"spawnPoint is empty", "no object tagged \"Arrow\""}},
      {"SEHIR GUNDUZ", 1, {"bus_london"}},  // a bus without a template in this content
  };
  for (const Case& c : cases) {
    log::clear();
    // Selects the bus before the load; the second case picks one whose name must turn up in the
    // log.
    profile().CurrentBus(c.currentBus);
    handOver(1);
    open(c.scene);
    // The respawn goes through the same gap a second time and must not throw or leave a bus
    // behind.
    selector().FreeRestart();
    engine.runFor(1);
    EXPECT_TRUE(buses().empty()) << c.scene;
    for (const std::string& line : c.logged) EXPECT_TRUE(log::contains(line)) << line;
  }
}

}  // namespace
