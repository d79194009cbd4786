// The start-up scene as the game ships it: the consent screen, the splash and what it hands on
// to the menu; the windows that open by themselves as the menu comes; and the menu's promotion
// window.

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
#include "profile/database.h"
#include "profile/local_clock.h"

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

// The windows that open by themselves as the game reaches its menu: the welcome screen of the
// first start, the daily reward when one is due, and the ad layer's window of the maker's games
// (once a run). A player meets them one at a time, in this order, each put away with its button.
struct Arrival {
  const char* name;
  bool firstStart;
  bool rewardDue;
  std::vector<std::string> windows;
};

void PrintTo(const Arrival& a, std::ostream* os) { *os << a.name; }

const std::string kWelcome = "FirstRun/FirstScreen";
const std::string kReward = "Canvas/DailyReward";
const std::string kPromotion = "Ads/CrossPromo/Window";

class Arriving : public StartUp, public ::testing::WithParamInterface<Arrival> {};

TEST_P(Arriving, TheWindowsThatOpenByThemselvesComeOneAtATime) {
  const Arrival& arrival = GetParam();
  constexpr int today = 739'000;
  engine.service<LocalClock>().hold(today * LocalClock::kTicksPerDay);
  engine.service<KeyValueStore>().setInt("PolicyAgreed", 1);
  Database& profile = Database::Instance();
  if (!arrival.firstStart) {
    profile.first(false);
    engine.service<KeyValueStore>().setInt("1Time_Class_FirstScreen", 1);
    // Yesterday paid the cycle's first day: today pays its second, or nothing if paid already.
    profile.DailyRewardDay(today - 1);
    profile.DailyRewardGiven(arrival.rewardDue ? today - 1 : today);
  }
  const std::pair<std::string, std::string> windows[] = {
      {kWelcome, kWelcome + "/Start"}, {kReward, kReward + "/Close"},
      {kPromotion, kPromotion + "/Close"}};
  Interface& ui = engine.service<Interface>();
  open("Startup");
  std::vector<std::string> met;
  int shownFor = 0, menuFrames = 0;
  // Each window is left up a while before its button is pressed, for another to come over it.
  for (int frame = 0; frame < 20 * 60 && !HasFailure(); ++frame) {
    engine.runFrame();
    menuFrames += inMenu();
    std::span<const PlacedElement> placed = ui.layout(1280, 720);
    std::vector<std::string> shown;
    for (const auto& [window, button] : windows) {
      const SceneObject* o = engine.world().find(window);
      if (o && std::any_of(placed.begin(), placed.end(),
                           [&](const PlacedElement& e) { return e.object.get() == o; }))
        shown.push_back(window);
    }
    ASSERT_LE(shown.size(), 1u) << shown[0] << " and " << shown[1] << " show at once";
    if (shown.empty()) {
      if (met.size() == arrival.windows.size()) break;
      continue;
    }
    // The menu's first frame is drawn before its objects start: on a later start the first-run
    // screen is up for that frame alone, until it hides itself at its start.
    if (menuFrames == 1) continue;
    if (met.empty() || met.back() != shown[0]) {
      met.push_back(shown[0]);
      shownFor = 0;
    }
    if (++shownFor == 30)
      for (const auto& [window, button] : windows)
        if (window == shown[0]) press(button);
  }
  EXPECT_EQ(met, arrival.windows);
  EXPECT_TRUE(inMenu());
}

INSTANTIATE_TEST_SUITE_P(
    Starts, Arriving,
    ::testing::Values(Arrival{"FirstStart", true, true, {kWelcome, kReward, kPromotion}},
                      Arrival{"ALaterDay", false, true, {kReward, kPromotion}},
                      Arrival{"AgainTheSameDay", false, false, {kPromotion}}),
    [](const ::testing::TestParamInfo<Arrival>& info) { return std::string(info.param.name); });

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
