// The menu's screens, sound, quality and first run, on a menu built in code.

#include <functional>

#include "ads/ad_requests.h"
#include "menu_fixture.h"
#include "menus/first_screen_controller.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/rendering.h"

namespace menus {
namespace {

using Strings = std::vector<std::string>;

// Drives a menu assembled object by object and checks which screen shows, which camera flag is
// set, and what reaches the volume, the quality level and the stored profile. Each test calls
// buildMenu() and then steps the engine, because the controller starts only at the next frame;
// whatever that start reads, such as the volume or the stored mute, has to be set before that
// frame. Tests that build several menus in a loop end each round with clear(), so the next one
// begins in an empty world.
class Screens : public MenuScene {
 protected:
  // Runs frames for `seconds` of game time; whether `screen` showed at any point.
  bool everShown(const Ref<SceneObject>& screen, float seconds) {
    bool seen = false;
    // The predicate returns false even after a sighting, so the run lasts the full `seconds`, and
    // `seen` keeps a showing that is over again by the end.
    engine.runUntil([&] {
      seen = seen || screen->activeSelf();
      return false;
    }, seconds);
    return seen;
  }
};

TEST_F(Screens, EachLoadStartsOnTheMainScreenAfterItsDelay) {
  MenuController& c = buildMenu();
  engine.runFrame();
  EXPECT_EQ(showing(c), Strings{}) << "every screen hides while the camera moves";
  EXPECT_EQ(flags(), Strings{"IsMainMenuOpen"});
  // The two runs bracket the 0.5 s delay: about 0.45 s after the first frame nothing may show, and
  // at about 0.55 s the main screen must.
  engine.runFor(kOpen - 0.05f);
  EXPECT_EQ(showing(c), Strings{});
  engine.runFor(0.1f);
  EXPECT_EQ(showing(c), Strings{"Main"});
}

TEST_F(Screens, ASwitchHidesEveryScreenSetsOneFlagAndRevealsItsScreenAfterItsDelay) {
  struct Case {
    const char* op;
    const char* flag;
    const char* screen;
    float delay;
  };
  for (const Case& k : {Case{"OpenGarajMenu", "IsGarajOpen", "Garage", kGarage},
                        Case{"OpenLevelMenu", "IsLevelOpen", "LevelMenu", kLevels},
                        Case{"ReturnMainMenu", "IsMainMenuOpen", "Main", kReturn},
                        Case{"ReturnMainMenuDirectly", "IsMainMenuOpen", "Main", 0.01f}}) {
    SCOPED_TRACE(k.op);
    MenuController& c = buildMenu();
    engine.runFor(kOpen + 0.1f);
    c.garajMenu->setActive(true);  // whatever shows, the switch hides it
    // The operation is looked up by name in the type's table, so a renamed or unregistered one
    // fails here even if the method itself works.
    c.type().operation(k.op)->call(c, {});
    EXPECT_EQ(showing(c), Strings{});
    EXPECT_EQ(flags(), Strings{k.flag});
    // A delay of 0.01 s leaves no time before the reveal to look at, and 0.01 - 0.05 would be
    // negative.
    if (k.delay > 0.05f) {
      engine.runFor(k.delay - 0.05f);
      EXPECT_EQ(showing(c), Strings{});
    }
    engine.runFor(0.1f);
    EXPECT_EQ(showing(c), Strings{k.screen});
    clear();
  }
}

TEST_F(Screens, TwoQuickSwitchesBothRevealTheSecondScreen) {
  MenuController& c = buildMenu();
  engine.runFor(kOpen + 0.1f);
  c.OpenGarajMenu();
  engine.runFor(0.2f);
  c.OpenLevelMenu();
  // The garage's reveal was due 1.0 s after the first switch, so 0.8 s after the second one.
  // Watching for 1.0 + 0.8 = 1.8 s covers that moment and the mission menu's own.
  EXPECT_FALSE(everShown(c.garajMenu, kGarage + kLevels));
  EXPECT_EQ(showing(c), Strings{"LevelMenu"});
  EXPECT_EQ(flags(), Strings{"IsLevelOpen"});
}

TEST_F(Screens, TheMissionButtonsAreUpToDateBeforeTheMissionMenuShows) {
  MenuController& c = buildMenu();
  engine.runFor(kOpen + 0.1f);
  auto& levels = *c.levelMenu->getComponent<LevelMenuController>();
  // The lock is hidden by hand, so only the refresh inside OpenLevelMenu() can bring it back. No
  // frame runs before the checks, which ties the refresh to the call itself.
  levels.levelButtons[1]->findChild("Image")->setActive(false);
  c.OpenLevelMenu();
  EXPECT_TRUE(levels.levelButtons[1]->findChild("Image")->activeSelf()) << "mission 2 is locked";
  EXPECT_FALSE(levels.levelButtons[0]->findChild("Image")->activeSelf()) << "mission 1 is open";
}

class Sound : public MenuScene {
 protected:
  AudioListener& listener() { return engine.service<AudioListener>(); }
  Strings icons(const MenuController& c) { return shown(*c.ses); }
};

TEST_F(Sound, TheStartSetsTheIconsFromTheVolumeAndTogglesOnceWhenMuteIsFalse) {
  struct Case {
    float volume;
    bool mute;
    float volumeAfter;
    Strings icons;
  };
  // With Mute true the start keeps the volume and only picks the icon. With Mute false it toggles
  // once, so 1 becomes 0 and 0 becomes 1.
  for (const Case& k : {Case{1, true, 1, {"open"}},
                        // a mute before the menu was loaded again
                        Case{0, true, 0, {"closed"}},
                        Case{1, false, 0, {"closed"}},
                        Case{0, false, 1, {"open"}}}) {
    SCOPED_TRACE(testing::Message() << "volume " << k.volume << ", Mute " << k.mute);
    listener().setVolume(k.volume);
    profile().Mute(k.mute);
    MenuController& c = buildMenu();
    c.ses->findChild("open")->setActive(false);  // as the scene may have them
    engine.runFrame();
    EXPECT_EQ(listener().volume(), k.volumeAfter);
    EXPECT_EQ(icons(c), k.icons);
    clear();
  }
}

TEST_F(Sound, TheToggleTurnsAnyVolumeOffAndOnlySilenceOn) {
  MenuController& c = buildMenu();
  engine.runFrame();
  // A volume between the two ends shows that the toggle keeps no earlier level: 0.5 goes to 0,
  // then to 1.
  listener().setVolume(0.5f);
  c.ToogleMute();
  EXPECT_EQ(listener().volume(), 0);
  EXPECT_EQ(icons(c), Strings{"closed"});
  c.ToogleMute();
  EXPECT_EQ(listener().volume(), 1);
  EXPECT_EQ(icons(c), Strings{"open"});
}

TEST_F(Screens, TheStartAppliesTheStoredQualityAndSetQualityStoresIt) {
  // The stored level and the engine's differ before the start, so the 4 read afterwards can only
  // have come from the profile.
  profile().QualityLevel(4);
  engine.service<QualitySettings>().setLevel(0);
  MenuController& c = buildMenu();
  engine.runFrame();
  EXPECT_EQ(engine.service<QualitySettings>().level(), 4);
  c.SetQuality(5);
  EXPECT_EQ(store().getInt("QualityLevel"), 5);
  EXPECT_EQ(engine.service<QualitySettings>().level(), 5);
}

TEST_F(Screens, TheFirstRunLeavesTheCanvasToTheFirstScreenAndLaterRunsEnableIt) {
  ASSERT_TRUE(profile().first());
  MenuController& c = buildMenu();
  // The fixture builds the canvas switched off. The menu's start uses up the first run but leaves
  // the canvas alone, so Close() is what enables it.
  auto& first = make("FirstScreen").addComponent<FirstScreenController>();
  first.mainCanvas = canvas;
  engine.runFrame();
  EXPECT_FALSE(canvas->enabled());
  EXPECT_FALSE(profile().first());
  first.Close();
  EXPECT_FALSE(first.object().activeSelf());
  EXPECT_TRUE(canvas->enabled());

  // Switched off again by hand, because Close() has just enabled it and the check after
  // SetDefaults() would otherwise prove nothing.
  canvas->setEnabled(false);
  c.SetDefaults();
  EXPECT_TRUE(canvas->enabled()) << "after the first run the menu enables its canvas";
}

TEST_F(Screens, ExitAsksTheApplicationToQuit) {
  MenuController& c = buildMenu();
  engine.runFrame();
  EXPECT_FALSE(engine.service<Application>().quitRequested());
  c.Exit();
  EXPECT_TRUE(engine.service<Application>().quitRequested());
}

TEST_F(Screens, TheAdButtonAsksForAnInterstitialWhenThereIsAnAdLayer) {
  MenuController& c = buildMenu();
  engine.runFrame();
  c.PlayAd();  // no ad layer: nothing happens
  RecordingAds ads(engine);
  c.PlayAd();
  EXPECT_EQ(ads.requests, Strings{"NetA_NetB"});
}

}  // namespace
}  // namespace menus
