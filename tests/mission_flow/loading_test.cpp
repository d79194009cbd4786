/*
 * Checks how a choice in the menu becomes a city scene. A request writes Mode and LoadingLevel to
 * the store, shows the loading panel and starts a load that completes over later frames, so the
 * tests look at the store at once and at the active scene only after running frames. Refused,
 * repeated and failing requests are covered too, as is the start-up scene that leads to the menu.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ads/ad_requests.h"
#include "flow.h"
#include "mission/level_engine.h"
#include "mission/loading.h"
#include "mission/loading_script.h"
#include "platform/ui.h"
#include "support/temp_dir.h"

using namespace citybus;

namespace {

// Records the bar and the percentage at the end of every frame, after the loading screen has
// moved them and before a scene change takes the panel away.
struct BarProbe : Component {
  // Both references stay empty until the test finds the panel's parts, and onLateFrame records
  // nothing while either is empty.
  Ref<Image> bar;
  Ref<Text> percent;
  // Belongs to the test, because the readings must outlive the probe, which goes away with the
  // menu scene.
  std::vector<std::pair<float, std::string>>* seen = nullptr;
  void onLateFrame() override {
    if (bar && percent) seen->emplace_back(bar->fillAmount(), percent->text);
  }
};

class Loading : public flow::Flow {
 protected:
  // Lets a derived fixture run the same helpers on another content folder.
  explicit Loading(std::string dir = flow::fixtureDir()) : Flow(std::move(dir)) {}

  // Looked up on each call, since a scene change replaces the object; the scene must hold a
  // LevelEngine, as the result is dereferenced unchecked.
  LevelEngine& levels() { return *engine.world().findObjectOfType<LevelEngine>(); }
  SceneObject* panel() { return engine.world().find("Canvas/LoadingPanel"); }
};

TEST_F(Loading, OpeningMissionOneHandsItOverAndFillsTheBarBeforeTheCityArrives) {
  open("0-Menu");
  std::vector<std::pair<float, std::string>> seen;
  auto& probe = object("Levels").addComponent<BarProbe>();
  // Set before any frame runs, because the probe writes through this pointer without checking it.
  probe.seen = &seen;

  component<Button>("Canvas/Mission1").click();
  ASSERT_NE(panel(), nullptr);
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  // The panel's parts can be reached only now: find sees active objects, and the click is what
  // shows the panel.
  probe.bar = &component<Image>("Canvas/LoadingPanel/Bar");
  probe.percent = &component<Text>("Canvas/LoadingPanel/Percent");

  engine.runFrame();
  EXPECT_EQ(engine.scenes().activeName(), "0-Menu") << "the city waits for a full bar";
  ASSERT_TRUE(arriveAt("SEHIR GUNDUZ"));
  // Two frames show the panel: one at 0.9, where the load waits, and one with the bar full, after
  // which the city takes over.
  ASSERT_EQ(seen.size(), 2u);
  // Both readings fit 99 times the fill, cut to a whole number: 0.9 gives 89.1, shown as 89, and
  // 1.0 gives 99.
  EXPECT_FLOAT_EQ(seen[0].first, 0.9f);
  EXPECT_EQ(seen[0].second, "89");
  EXPECT_EQ(seen[1].first, 1.0f);
  EXPECT_EQ(seen[1].second, "99") << "a full bar reads 99, never 100";
}

TEST_F(Loading, ALockedChoiceShowsNothingAndTouchesNoKey) {
  open("0-Menu");
  store().setString("LoadingLevel", "1");
  // A fresh profile has not opened mission 2, so the key set above must keep its "1".
  levels().OpenLevel(2);
  levels().OpenFreeMap(1);  // its mission, 5, is not open
  EXPECT_EQ(panel(), nullptr);
  EXPECT_FALSE(store().has("Mode"));
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  EXPECT_FALSE(engine.scenes().isLoading());
}

TEST_F(Loading, NumbersOutsideTheTablesAreRefusedWithALogLine) {
  open("0-Menu");
  LoadingScript& loader = *levels().loadingScript;
  const std::vector<std::pair<const char*, std::function<void()>>> requests = {
      {"mission number 0", [&] { levels().OpenLevel(0); }},
      {"mission number 31", [&] { levels().OpenLevel(31); }},
      {"free map number 4", [&] { levels().OpenFreeMap(4); }},
      {"mission number -1", [&] { loader.LevelIndexSelect(-1); }},
      {"free map number 0", [&] { loader.FreeMapIndexSelect(0); }},
  };
  // The log is cleared before each request, so a line left by an earlier case cannot satisfy a
  // later one.
  for (const auto& [what, request] : requests) {
    log::clear();
    request();
    EXPECT_TRUE(log::contains(what)) << what;
    EXPECT_FALSE(engine.scenes().isLoading()) << what;
    EXPECT_FALSE(store().has("Mode")) << what;
  }
}

TEST_F(Loading, TheSelectEntryPointsSkipTheUnlockCheck) {
  open("0-Menu");
  // Mission 3 is not open in this profile, yet the load goes ahead; OpenLevel is the entry that
  // checks.
  levels().loadingScript->LevelIndexSelect(3);
  EXPECT_NE(panel(), nullptr) << "the loading screen shows itself";
  EXPECT_EQ(store().getString("LoadingLevel"), "3");
  EXPECT_TRUE(arriveAt("SEHIR GECE"));
  EXPECT_EQ(store().getInt("Mode"), 2);
}

TEST_F(Loading, FreeModeAsksForAnAdRestartsTimeAndKeepsTheLastLevel) {
  RecordingAds ads(engine);
  open("0-Menu");
  store().setString("LoadingLevel", "7");
  // Stands for a paused game; free mode has to set the scale back to 1 itself.
  engine.clock().setTimeScale(0);
  levels().OpenFreeMode();
  EXPECT_EQ(ads.requests, std::vector<std::string>{"NetA_NetB"});
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  EXPECT_EQ(store().getInt("Mode"), 1);
  // Free mode has no mission number to hand over, so the 7 from before stays.
  EXPECT_EQ(store().getString("LoadingLevel"), "7");
  EXPECT_TRUE(arriveAt("SEHIR GUNDUZ"));
}

TEST_F(Loading, FreeModeGoesOnWithoutAnAdLayer) {
  open("0-Menu");
  levels().OpenFreeMode();
  EXPECT_TRUE(arriveAt("SEHIR GUNDUZ"));
}

TEST_F(Loading, FreeMapTwoAfterFreeModeLoadsTheNightCity) {
  // Opens the mission that free map 2 depends on; without it the request would be refused as
  // locked.
  profile().addLevel("10");
  open("0-Menu");
  levels().OpenFreeMode();
  ASSERT_TRUE(arriveAt("SEHIR GUNDUZ"));
  levels().OpenFreeMap(2);
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "FREE 2");
  EXPECT_TRUE(arriveAt("SEHIR GECE"));
}

TEST_F(Loading, ARequestWhileLoadingIsIgnored) {
  RecordingAds ads(engine);
  // With mission 2 open, its refusal below can only be due to the load under way, not to a lock.
  profile().addLevel("2");
  open("0-Menu");
  levels().OpenLevel(1);
  engine.runFrame();
  levels().OpenLevel(2);
  levels().OpenFreeMode();
  EXPECT_TRUE(ads.requests.empty());
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  ASSERT_TRUE(arriveAt("SEHIR GUNDUZ"));
  // Gives a request that was wrongly queued three frames to replace the city.
  engine.runFrames(3);
  EXPECT_EQ(engine.scenes().activeName(), "SEHIR GUNDUZ");
}

// A copy of the fixture folder without its night city.
struct CopyWithoutNightCity {
  CopyWithoutNightCity() {
    dir.copyFrom(flow::fixtureDir());
    std::filesystem::remove(dir.path("scenes/SEHIR GECE.json"));
  }
  TempDir dir;
};

// The base order matters: the folder copy is built first, so that its path is ready for Loading,
// and it is removed last, after the engine that reads it is gone.
class BrokenLoading : private CopyWithoutNightCity, public Loading {
 protected:
  BrokenLoading() : Loading(dir.path()) {}
};

TEST_F(BrokenLoading, AFailedLoadTakesThePanelAwayAndLetsThePlayerTryAgain) {
  open("0-Menu");
  LoadingScript& loader = *levels().loadingScript;
  // Mission 3 plays in the night city, the one scene the copy lacks.
  loader.LevelIndexSelect(3);
  engine.runFrames(3);
  EXPECT_EQ(engine.scenes().activeName(), "0-Menu");
  EXPECT_EQ(panel(), nullptr);
  EXPECT_FALSE(loader.OnLoad);
  EXPECT_TRUE(log::contains("\"SEHIR GECE\" could not be loaded"));

  // A load in progress blocks new requests, so this one gets through only if the failure ended the
  // first.
  levels().OpenLevel(1);
  EXPECT_TRUE(arriveAt("SEHIR GUNDUZ"));
}

class StartUp : public flow::Flow {};

TEST_F(StartUp, LeavesForTheMenuAfterThreeAndAHalfSeconds) {
  open("Startup");
  // Just short of the 3.5 seconds; the further 0.5 allowed below reaches to about 3.8.
  engine.runFor(3.3f);
  EXPECT_EQ(engine.scenes().activeName(), "Startup");
  EXPECT_TRUE(arriveAt("0-Menu", 0.5f));
}

TEST_F(StartUp, SwitchesTheAdsObjectOnAsItLeaves) {
  open("Startup");
  component<LOADING>("Loader").nextScene();
  EXPECT_NE(engine.world().find("Ads"), nullptr);
  EXPECT_EQ(engine.scenes().activeName(), "Startup");
  // The scene change waits for a frame, which is why Startup was still active right after the
  // call.
  engine.runFrame();
  EXPECT_EQ(engine.scenes().activeName(), "0-Menu");
}

}  // namespace
