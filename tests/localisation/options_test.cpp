/*
 * Calls OptionsMenuController directly and checks pages, tab marks, quality, sound and pausing.
 * The fixture builds a bare panel in an engine and fills in the references that a scene would
 * otherwise supply. Most calls take effect at once. Pausing with IfOptions set is different: it
 * only notes the stop, and the clock follows in the next frame, so those tests run frames between
 * the call and the check.
 */
#include <gtest/gtest.h>

#include "ads/ad_requests.h"
#include "menus/choice_mark.h"
#include "menus/options_menu_controller.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "profile/database.h"

using namespace citybus;

namespace {

class Options : public ::testing::Test {
 protected:
  // The controller is given only the parent of the two sound icons and has to reach "open" and
  // "closed" through it, so both must be its children.
  Options() {
    SceneObject& panel = engine.world().create("OptionsPanel");
    options = &panel.addComponent<OptionsMenuController>();
    // Every page needs a real object, because opening one page also hides the others.
    for (auto* page : {&options->graphics, &options->languages, &options->general, &options->driving})
      *page = Ref<SceneObject>(&engine.world().create("Page", &panel));
    SceneObject& sound = engine.world().create("Sound", &panel);
    open = &engine.world().create("open", &sound);
    closed = &engine.world().create("closed", &sound);
    options->ses = Ref<SceneObject>(&sound);
  }
  float timeScale() const { return engine.clock().timeScale(); }
  bool showing(const Ref<SceneObject>& page) const { return page->activeSelf(); }

  Engine engine;
  OptionsMenuController* options = nullptr;
  SceneObject* open = nullptr;
  SceneObject* closed = nullptr;
};

// The marks fix the order that tabs must have: languages is at index 1 and driving at index 3.
// Each tab needs an Image, since the mark is its colour.
TEST_F(Options, OnePageShowsAtATimeWithItsTabMarked) {
  for (int i = 0; i < 4; ++i)
    options->tabs.push_back(Ref<SceneObject>(&engine.world().create("Tab")));
  for (int i = 0; i < 4; ++i) options->tabs[i]->addComponent<Image>();
  auto marked = [&] {
    std::vector<bool> out;
    for (auto& t : options->tabs) out.push_back(t->getComponent<Image>()->color == kChosenTint);
    return out;
  };
  // Opened first so that there is a page to close: the checks after OpenDriving would prove less
  // with nothing shown before.
  options->OpenGraphics();
  options->OpenDriving();
  EXPECT_FALSE(showing(options->graphics));
  EXPECT_FALSE(showing(options->languages));
  EXPECT_TRUE(showing(options->driving));
  EXPECT_FALSE(showing(options->general));
  EXPECT_EQ(marked(), (std::vector<bool>{false, false, false, true}));
  options->OpenLanguages();
  EXPECT_TRUE(showing(options->languages));
  EXPECT_FALSE(showing(options->driving));
  EXPECT_EQ(marked(), (std::vector<bool>{false, true, false, false}));
}

// The levels skip 4, so a button's index and its level are different things. Level 3 belongs to
// index 2, and the mark must be found through qualityLevels.
TEST_F(Options, TheQualityInForceIsMarked) {
  for (int level : {1, 2, 3, 5}) {
    options->qualityButtons.push_back(Ref<SceneObject>(&engine.world().create("Q")));
    options->qualityButtons.back()->addComponent<Image>();
    options->qualityLevels.push_back(level);
  }
  options->SetQuality(3);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(options->qualityButtons[i]->getComponent<Image>()->color == kChosenTint, i == 2) << i;
}

// Both places are checked because the profile keeps the choice for later while QualitySettings
// holds the one in force now.
TEST_F(Options, QualityIsStoredAndAppliedAtOnce) {
  options->SetQuality(4);
  EXPECT_EQ(Database::Instance().QualityLevel(), 4);
  EXPECT_EQ(engine.service<QualitySettings>().level(), 4);
}

// One button does both ways, so the second press must bring back volume and icon together. A
// listener left at 0 would keep the game silent behind an "open" icon.
TEST_F(Options, TheSoundButtonSwitchesTheVolumeAndShowsTheMatchingIcon) {
  AudioListener& listener = engine.service<AudioListener>();
  options->ToogleMute();
  EXPECT_EQ(listener.volume(), 0);
  EXPECT_FALSE(open->activeSelf());
  EXPECT_TRUE(closed->activeSelf());
  options->ToogleMute();
  EXPECT_EQ(listener.volume(), 1);
  EXPECT_TRUE(open->activeSelf());
  EXPECT_FALSE(closed->activeSelf());
}

TEST_F(Options, APausePanelAsksForAnInterstitialStopsTimeFromTheNextFrameAndResumes) {
  RecordingAds ads(engine);
  options->IfOptions = true;
  options->Pause();
  // A second Pause while already paused sends its own request, so two calls give two entries.
  options->Pause();
  EXPECT_EQ(ads.requests, (std::vector<std::string>{"NetA_NetB", "NetA_NetB"}));
  EXPECT_EQ(timeScale(), 1);  // pausing itself leaves the clock to the next frame
  engine.runFrame();
  EXPECT_EQ(timeScale(), 0);
  engine.runFrame();
  EXPECT_EQ(timeScale(), 0);
  // Unlike pausing, resuming sets the clock itself, with no frame in between.
  options->Resume();
  EXPECT_EQ(timeScale(), 1);
  // While it is live it owns the clock: another writer's 0 is undone at the next frame.
  engine.clock().setTimeScale(0);
  engine.runFrame();
  EXPECT_EQ(timeScale(), 1);
}

TEST_F(Options, WithoutIfOptionsPauseLeavesTheClockAndResumeStartsIt) {
  options->Pause();  // no ad layer: still paused
  EXPECT_TRUE(options->Stop);
  // With IfOptions off the frame leaves the scale alone in both directions: it stays 1 although
  // Stop is set, and a 0 set from elsewhere also stays.
  engine.runFrame();
  EXPECT_EQ(timeScale(), 1);
  engine.clock().setTimeScale(0);
  engine.runFrame();
  EXPECT_EQ(timeScale(), 0);
  // Resume does not look at IfOptions and starts the clock either way.
  options->Resume();
  EXPECT_FALSE(options->Stop);
  EXPECT_EQ(timeScale(), 1);
}

}  // namespace
