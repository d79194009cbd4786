// The win and lose panels of a city: their buttons reach the end-of-mission menu and the
// rewarded extra time as a player's press would.

#include "content/content.h"
#include "mission/level_engine.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "support/banners.h"

namespace content {
namespace {

// Plays missions of the shipped content, ends each by calling Win or Lose on its route directly,
// then presses the panel's buttons by their scene paths. What follows is read from the world, the
// clock, the route's time and the stored choice. Scene changes are waited for, since the route
// that comes with a new scene is a new object; StartPointScript::sp() is asked for it afresh.
class ContentPanels : public Content {
 protected:
  // Steps the engine until the named scene is active and returns false if the limit of 10 runs out
  // first.
  bool arrives(const std::string& scene) {
    return engine.runUntil([&] { return engine.scenes().activeName() == scene; }, 10);
  }
};

TEST_F(ContentPanels, AWinShowsTheGainAndGoesOnToTheNextMissionThroughTheLoadingPanel) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  route.Win();
  EXPECT_TRUE(engine.world().find("Canvas/WinPanel"));
  EXPECT_EQ(engine.world().find("Canvas/WinPanel/Gain")->getComponent<Text>()->text,
            std::to_string(route.gain));
  EXPECT_EQ(engine.world().find("Canvas/WinPanel/NewLevel")->getComponent<Text>()->text, "2");
  press("Canvas/WinPanel/NewLevel/Next");
  EXPECT_TRUE(engine.world().find("Canvas/LoadingPanel")) << "the loading panel shows";
  // Scenes counts from zero, so mission 2 plays in Scenes[1], as mission 30 below plays in
  // Scenes[29].
  ASSERT_TRUE(arrives(std::string(GameConfigs::Scenes[1])));
  engine.runFor(1.5f);
  ASSERT_TRUE(StartPointScript::sp());
  EXPECT_TRUE(serves(*StartPointScript::sp()->object().parent(), "2"));
}

TEST_F(ContentPanels, WinningTheLastMissionSaysNothingOfAMissionOpenedNorOffersTheNext) {
  StartPointScript& route = play("30", std::string(GameConfigs::Scenes[29]));
  route.Win();
  EXPECT_TRUE(engine.world().find("Canvas/WinPanel/Gain"));
  // Both the label and the button under it must be gone, while Home stays as a way out of the
  // panel.
  EXPECT_EQ(engine.world().find("Canvas/WinPanel/NewLevel"), nullptr);
  EXPECT_EQ(engine.world().find("Canvas/WinPanel/NewLevel/Next"), nullptr);
  EXPECT_TRUE(engine.world().find("Canvas/WinPanel/Home"));
}

TEST_F(ContentPanels, TheAdsBannersCoverNoTextWhileDrivingNorOnTheEndPanels) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  // Comparing with an empty list, rather than asking for emptiness, makes a failure print the
  // covered texts.
  EXPECT_EQ(test_support::textsUnderBanners(engine), std::vector<std::string>{}) << "driving";
  route.Win();
  EXPECT_EQ(test_support::textsUnderBanners(engine), std::vector<std::string>{}) << "won";
}

TEST_F(ContentPanels, TheLosePanelGivesExtraTimeOrGoesHome) {
  StartPointScript& route = play("3", "SEHIR GECE");
  route.Lose();
  EXPECT_EQ(engine.clock().timeScale(), 0);
  // Read after the loss, with the clock at scale 0, so the difference below is the button's 30
  // alone: 100 would become 130.
  float before = route.endingTime;
  press("Canvas/LosePanel/ExtraTime");
  EXPECT_EQ(engine.world().find("Canvas/LosePanel"), nullptr);
  EXPECT_EQ(engine.clock().timeScale(), 1);
  EXPECT_FLOAT_EQ(route.endingTime, before + 30);

  // The extra time took the panel away, so a second loss must bring it back before Home can be
  // pressed.
  route.Lose();
  press("Canvas/LosePanel/Home");
  EXPECT_TRUE(arrives(std::string(GameConfigs::MainMenuScene)));
}

TEST_F(ContentPanels, PlayingAgainReopensTheSameFreeMap) {
  Database::Instance().addLevel("10");  // the mission that opens free map 2
  // The same scene loads again, so its name cannot tell the reload. The Ref turns false once the
  // old route is destroyed, where a plain reference would dangle.
  Ref<StartPointScript> first(&play("FREE 2", "SEHIR GECE"));
  first->Lose();
  press("Canvas/LosePanel/Again");
  ASSERT_TRUE(engine.runUntil([&] { return !first && StartPointScript::sp(); }, 10))
      << "the scene did not load again";
  EXPECT_EQ(engine.service<KeyValueStore>().getString("LoadingLevel"), "FREE 2");
  EXPECT_TRUE(serves(*StartPointScript::sp()->object().parent(), "FREE 2"));
  EXPECT_TRUE(StartPointScript::sp()->isFreeMap);
}

}  // namespace
}  // namespace content
