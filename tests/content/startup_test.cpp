// The start-up scene as the game ships it: the consent screen, the splash and what it hands on
// to the menu; and the menu's promotion window.

#include "ads/ad_calls.h"
#include "ads/cp_manager.h"
#include "ads/load_cp.h"
#include "ads/splash_panel.h"
#include "content/content.h"
#include "mission/level_engine.h"
#include "platform/analytics.h"
#include "platform/event_system.h"
#include "platform/simulated_first_ad_network.h"
#include "platform/simulated_second_ad_network.h"

namespace content {
namespace {

class StartUp : public Content {
 protected:
  bool inMenu() { return engine.scenes().activeName() == "0-Menu"; }
  void accept() {
    SceneObject* button = engine.world().find("Consent/Panel/Accept");
    ASSERT_NE(button, nullptr);
    button->getComponent<Button>()->click();
  }
};

TEST_F(StartUp, AtFirstStartTheConsentHoldsTheGameBackUntilAccepted) {
  open("Startup");
  engine.runFor(10);
  EXPECT_FALSE(inMenu());
  EXPECT_EQ(engine.world().find("Game"), nullptr);
  accept();
  const double accepted = engine.clock().time();
  EXPECT_NE(engine.world().find("Game/Title"), nullptr);
  EXPECT_EQ(engine.world().find("Consent"), nullptr);
  EXPECT_EQ(SimulatedSecondAdNetwork::of(engine).metaData("gdpr", "consent"), "true");
  // The splash's ad label shows at first, then hides itself.
  EXPECT_NE(engine.world().find("Game/AdLabel"), nullptr);
  engine.runFor(1.2f);
  EXPECT_EQ(engine.world().find("Game/AdLabel"), nullptr);
  EXPECT_FALSE(inMenu());
  EXPECT_EQ(AdCalls::instance(), nullptr) << "no ads before the menu";
  ASSERT_TRUE(engine.runUntil([&] { return inMenu(); }, 3));
  EXPECT_NEAR(engine.clock().time() - accepted, SplashPanel::kHold, 0.1);
  // The splash started the ads as it left, and they stay.
  ASSERT_NE(AdCalls::instance(), nullptr);
  engine.runFor(1);
  EXPECT_TRUE(SimulatedFirstAdNetwork::of(engine).initialized());
}

TEST_F(StartUp, LaterStartsGoStraightOnAndHandOnTheServices) {
  engine.service<KeyValueStore>().setInt("PolicyAgreed", 1);
  open("Startup");
  engine.runFrame();
  EXPECT_EQ(engine.world().find("Consent"), nullptr);
  EXPECT_EQ(engine.world().findObjectsOfType<EventSystem>().size(), 1u);
  ASSERT_TRUE(engine.runUntil([&] { return inMenu(); }, 5));
  engine.runFrame();
  EXPECT_NE(Analytics::instance(), nullptr);
  ASSERT_NE(cpManager::instance(), nullptr);
  EXPECT_EQ(cpManager::instance()->_links.size(), 3u);
  EXPECT_NE(engine.world().findObjectOfType<LevelEngine>(), nullptr);
}

// The shipped addresses are placeholders that this machine never reaches.
TEST_F(StartUp, ThePromotionsAddressesAreRefusedSoTheWindowsButtonsStayHidden) {
  engine.service<KeyValueStore>().setInt("PolicyAgreed", 1);
  log::clear();
  open("Startup");
  ASSERT_TRUE(engine.runUntil([&] { return inMenu(); }, 5));
  EXPECT_TRUE(log::contains("not sending a web request to \"promo.citybus.invalid\""));
  engine.runFrame();
  if (SceneObject* start = engine.world().find("FirstRun/FirstScreen/Start"))
    start->getComponent<Button>()->click();
  ASSERT_TRUE(engine.runUntil([&] { return engine.world().find("Canvas/MainScreen"); }, 3));
  engine.world().find("Canvas/MainScreen/MoreGames")->getComponent<Button>()->click();
  engine.runFrame();
  SceneObject* window = engine.world().find("Canvas/MoreGamesWindow");
  ASSERT_NE(window, nullptr);
  auto buttons = window->getComponentsInChildren<LoadCp>();
  ASSERT_EQ(buttons.size(), 3u);
  for (LoadCp* b : buttons) {
    EXPECT_FALSE(b->YourRawImage->enabled());
    EXPECT_FALSE(b->YourRawImage->object().getComponent<Button>()->interactable);
  }
  engine.world().find("Canvas/MoreGamesWindow/Window/Close")->getComponent<Button>()->click();
  EXPECT_EQ(engine.world().find("Canvas/MoreGamesWindow"), nullptr);
}

}  // namespace
}  // namespace content
