/*
 * Drives the end-of-route menu through whole scene changes: replaying, moving on, going home and
 * taking the rewards for a win or a loss. play() opens a city scene with a route, the test wins or
 * loses it by a direct call, and a menu method or button press follows. What counts is the scene
 * that is then active, the stored level, the clock's scale and the gold. Since an ended route
 * stops game time, several tests check that the way out of the panel starts it again.
 */
#include <string>
#include <vector>

#include "ads/ad_calls.h"
#include "ads/ad_requests.h"
#include "ads/video_ad.h"
#include "catalogue/game_configs.h"
#include "flow.h"
#include "mission/game_over_menu_controller.h"
#include "mission/level_selector.h"
#include "mission/start_point_script.h"
#include "platform/ad_display.h"
#include "platform/log.h"
#include "platform/ui.h"

using namespace citybus;

namespace {

class EndMenu : public flow::Flow {
 protected:
  // A city scene as the loading screen leaves it, run until the route controller has started.
  StartPointScript& play(const std::string& level, std::string_view scene) {
    // Mode and level must be stored before the scene opens. Mode 2 yields a route controller here,
    // while the tests that store Mode 1 play without one.
    store().setInt("Mode", 2);
    store().setString("LoadingLevel", level);
    open(scene);
    engine.runFor(1.1f);
    // An exception is used because ASSERT macros can only leave functions that return void, and
    // there is no route to return a reference to.
    if (!StartPointScript::sp()) throw std::runtime_error("no route controller for " + level);
    return *StartPointScript::sp();
  }
  GameOverMenuController& menu() { return component<GameOverMenuController>("Interface/Menu"); }
  void press(std::string_view button) { component<Button>(button).click(); }
  bool loadingShown() { return engine.world().find("Interface/Canvas/LoadingPanel") != nullptr; }
  // Runs until the scene in place now has been replaced.
  bool replaced() {
    // The Ref goes empty when its object is destroyed. Looking up "Interface" by name would not
    // do, since the next scene may have an object of that name too.
    Ref<SceneObject> old(&object("Interface"));
    return engine.runUntil([&] { return !old; }, 2);
  }
};

TEST_F(EndMenu, PlayAgainAfterFreeMapTwoReopensItThroughTheLoadingScreen) {
  profile().addLevel("10");
  play("FREE 2", "SEHIR GECE").Lose();
  menu().PlayAgain();
  EXPECT_TRUE(loadingShown());
  ASSERT_TRUE(replaced());
  EXPECT_EQ(engine.scenes().activeName(), "SEHIR GECE");
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "FREE 2");
  engine.runFrame();
  EXPECT_NE(engine.world().find("Selector/FREE 2"), nullptr);
}

TEST_F(EndMenu, PlayAgainInFreeModeReloadsTheSceneAndRestartsTime) {
  store().setInt("Mode", 1);
  open("SEHIR GUNDUZ");
  // The reloaded scene has the same name, so the reload is proved by this Ref going empty. The
  // single "Player" found afterwards shows that the old bus did not stay beside the new one.
  Ref<SceneObject> bus(engine.world().findWithTag("Player"));
  menu().PauseTime();
  menu().PlayAgain();
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  engine.runFrame();
  EXPECT_FALSE(bus);
  EXPECT_EQ(engine.scenes().activeName(), "SEHIR GUNDUZ");
  EXPECT_EQ(engine.world().findAllWithTag("Player").size(), 1u);
}

TEST_F(EndMenu, NextLevelAfterTheLastMissionOrAFreeMapDoesNothing) {
  // Every listed level is opened first, so a lock cannot be the reason why NextLevel does nothing.
  for (std::string_view level : GameConfigs::Levels) profile().addLevel(level);
  for (const char* level : {"30", "FREE 1"}) {
    store().setInt("Mode", 2);
    store().setString("LoadingLevel", level);
    open("SEHIR GUNDUZ");
    menu().NextLevel();
    EXPECT_FALSE(loadingShown()) << level;
    EXPECT_FALSE(engine.scenes().isLoading()) << level;
  }
}

TEST_F(EndMenu, NextLevelAfterALossOpensOnlyAMissionAlreadyOpen) {
  play("1", "SEHIR GUNDUZ").Lose();
  menu().NextLevel();
  EXPECT_FALSE(loadingShown()) << "mission 2 is locked";

  // Only the profile changes between the two calls; the route is still the lost one. So it is the
  // lock that decides, not the outcome of the route.
  profile().addLevel("2");
  menu().NextLevel();
  EXPECT_TRUE(loadingShown());
  EXPECT_TRUE(arriveAt("SEHIR KARLI"));
  EXPECT_EQ(store().getString("LoadingLevel"), "2");
}

TEST_F(EndMenu, TheDoubleRewardShowsTwiceTheGainAndServesOnce) {
  // The recorder only notes the request, so no video plays and no reward arrives by itself; the
  // test grants it by hand below.
  RecordingAds ads(engine);
  const int before = profile().Gold();
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  route.Win();
  ASSERT_EQ(route.gain, 250);
  press("Interface/Canvas/WinPanel/DoubleCash");
  EXPECT_EQ(ads.requests.back(), "RewardVideo:2x");

  // What the ad layer does once the video's reward is granted.
  profile().Gold(profile().Gold() + StartPointScript::sp()->gain);
  // Reward_Added doubles the shown gain and takes the button away but pays nothing itself: the 500
  // in the profile is 250 from the win and 250 from the line above.
  GameOverMenuController::instance()->Reward_Added();

  EXPECT_EQ(component<Text>("Interface/Canvas/WinPanel/Gain").text, "500");
  EXPECT_EQ(profile().Gold(), before + 500);
  // The button is gone from the scene only once a frame has run.
  engine.runFrame();
  EXPECT_EQ(engine.world().find("Interface/Canvas/WinPanel/DoubleCash"), nullptr);
  EXPECT_EQ(object("Interface/Canvas/WinPanel").childCount(), 5u) << "removed, not hidden";
}

TEST_F(EndMenu, TheDoubleRewardVideoPaysTheGainOnceMoreWhileTheWinStopsTheClock) {
  engine.world().create("Ads").addComponent<AdCalls>();
  engine.runFor(1.2f);
  const int before = profile().Gold();
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  route.Win();
  ASSERT_EQ(engine.clock().timeScale(), 0.0f);
  // The win's interstitial shows and closes by itself on the real clock.
  engine.runFrame();
  EXPECT_TRUE(engine.service<AdDisplay>().covered());
  engine.runFor(2.5f);
  EXPECT_FALSE(engine.service<AdDisplay>().covered());

  press("Interface/Canvas/WinPanel/DoubleCash");
  EXPECT_EQ(profile().Gold(), before + 250) << "nothing before the video has been watched";
  // Game time stands still after the win, so the video has to run on the real clock to finish and
  // pay within these 5.5 s.
  engine.runFor(5.5f);
  EXPECT_EQ(profile().Gold(), before + 500);
  EXPECT_EQ(component<Text>("Interface/Canvas/WinPanel/Gain").text, "500");
  EXPECT_EQ(engine.world().find("Interface/Canvas/WinPanel/DoubleCash"), nullptr);
  // Leaves enough time for another video's length to pass, so that a second payment would show.
  engine.runFor(6);
  EXPECT_EQ(profile().Gold(), before + 500) << "paid once";
}

TEST_F(EndMenu, RewardCashUpdateShowsTheDoubledGainForDoubleCashOnly) {
  play("1", "SEHIR GUNDUZ").Win();
  SceneObject& panel = engine.world().create("RewardPanel");
  VideoAd& offers = panel.addComponent<VideoAd>();
  Text& shown = engine.world().create("Text", &panel).addComponent<Text>();
  offers.Reward_text = Ref<Text>(&shown);
  engine.runFrame();
  // "2x" is what the win panel's button requests, yet this method does not react to it. "DOUBLE
  // CASH" makes it show the gain of 250 doubled.
  menu().RewardCashUpdate("2x");
  EXPECT_EQ(shown.text, "");
  menu().RewardCashUpdate("DOUBLE CASH");
  EXPECT_EQ(shown.text, "500");
  EXPECT_TRUE(log::contains("Mode1"));
}

TEST_F(EndMenu, MainMenuAfterAWinReturnsToTheMenuWithTimeRunning) {
  play("1", "SEHIR GUNDUZ").Win();
  ASSERT_EQ(engine.clock().timeScale(), 0.0f);
  press("Interface/Canvas/WinPanel/Home");
  engine.runFrame();
  EXPECT_EQ(engine.scenes().activeName(), "0-Menu");
  EXPECT_EQ(engine.clock().timeScale(), 1.0f) << "the menu's delayed reveals need the clock";
}

TEST_F(EndMenu, TheLosePanelsRewardGivesThirtySecondsMore) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  route.Lose();
  // Read after the loss, with no frame run before the second reading, so the difference is exactly
  // the 30 s granted. NoThanks in between must leave the clock stopped.
  const float left = route.getRemainingTime();
  press("Interface/Canvas/LosePanel/NoThanks");
  EXPECT_EQ(engine.clock().timeScale(), 0.0f);
  press("Interface/Canvas/LosePanel/ExtraTime");
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);
  EXPECT_EQ(engine.world().find("Interface/Canvas/LosePanel"), nullptr);
  EXPECT_NEAR(route.getRemainingTime(), left + 30, 1e-3f);
}

TEST_F(EndMenu, RewardsThatNeedARouteDoNothingInFreeMode) {
  store().setInt("Mode", 1);
  open("SEHIR GUNDUZ");
  engine.clock().setTimeScale(0);
  // The panel is inactive, and a lookup by path passes over inactive objects, so it is fetched
  // through findChild and switched on before its button can be pressed.
  object("Interface/Canvas").findChild("LosePanel")->setActive(true);
  press("Interface/Canvas/LosePanel/ExtraTime");
  menu().Reward_Added();
  // The clock was stopped by hand above; still finding it at 0 shows that the extra-time button
  // did not restart it without a route.
  EXPECT_EQ(engine.clock().timeScale(), 0.0f);
  EXPECT_TRUE(log::contains("no route controller"));
}

}  // namespace
