// The ads in the window, on the real content from its start-up scene: a full-screen ad covers
// the window with its card and holds the game's input; the player watches or skips it.

#include <gtest/gtest.h>

#include <string>

#include "ads/ad_calls.h"
#include "frontend/ad_view.h"
#include "frontend/front_end.h"
#include "frontend/game_window.h"
#include "frontend/input_feed.h"
#include "frontend/virtual_display.h"
#include "mission/route_status.h"
#include "mission/start_point_script.h"
#include "platform/ad_display.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "profile/database.h"
#include "support/content_dir.h"
#include "support/game_engine.h"

using namespace citybus;

namespace {

// Past the first-run screen, the daily reward and the cross-promotion window, as they come.
constexpr const char* kIntoTheMenu =
    "1 click Consent/Panel/Accept\n2 click FirstRun/FirstScreen/Start\n"
    "3 click Canvas/DailyReward/Close\n4 click Ads/CrossPromo/Window/Close\n";

// Tells the ad card's dark blue from the pixel at x, y, which must lie inside the picture. Pixels
// are four bytes each, row by row: at width 100, pixel (2, 3) starts at byte (300 + 2) * 4 = 1208.
// Blue must exceed red, so (10, 12, 20) passes and pure black does not.
bool isCard(const Texture& t, int x, int y) {
  const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
  return p[0] < 30 && p[1] < 35 && p[2] < 45 && p[2] > p[0];
}
// Looks for the badge's yellow. The upper bound on green and the low blue keep white out.
bool isBadge(const Texture& t, int x, int y) {
  const uint8_t* p = &t.pixels()[(static_cast<size_t>(y) * t.width() + x) * 4];
  return p[0] > 230 && p[1] > 190 && p[1] < 240 && p[2] < 60;
}

// Drives the real window from start-up by scripted clicks, then judges an ad from three sides: the
// ad display's state, the pixels of a captured frame, and what the game holds once the ad has
// gone.
class AdWindow : public GameWindow {
 protected:
  // The game from its start-up scene, with `script` after the steps into the menu.
  bool start(const std::string& script) { return GameWindow::start(kIntoTheMenu + script); }
  bool covered() { return engine->service<AdDisplay>().covered(); }
  std::shared_ptr<Texture> shot() {
    // The capture is requested before the frame that it records, so taking a shot also moves the
    // game on by one frame.
    front->captureNextFrame();
    front->frame();
    return front->captured();
  }
  // Looks the button up anew on each call and gives null while the free-gold window is not there,
  // so waits must test it before use.
  Button* offer(int n) {
    SceneObject* o = engine->world().find("Canvas/FreeGold/Window/Offer" + std::to_string(n));
    return o ? o->getComponent<Button>() : nullptr;
  }
};

TEST_F(AdWindow, TheInterstitialAfterAWinCoversTheWindowHoldsTheInputAndClosesItself) {
  REQUIRE_VIRTUAL_DISPLAY();
  ASSERT_TRUE(start("5 click Canvas/MainScreen/Missions\n6 click Canvas/LevelMenu/Missions/1\n"));
  CurrentRoute& routes = CurrentRoute::of(*engine);
  // The mission must be under way before Win is called, as sp() is dereferenced without a check.
  ASSERT_TRUE(runUntil([&] { return routes.status().has_value(); }, 30)) << "no mission";
  runFor(1);
  StartPointScript::sp()->Win();
  front->frame();
  ASSERT_TRUE(covered());
  EXPECT_EQ(engine->service<AdDisplay>().fullScreen()->kind, AdDisplay::FullScreen::Kind::Interstitial);
  // The axis is pushed to 1 so that reading 0 below proves the ad holds the input; with nothing
  // pressed it would be 0 anyway. The frame drawn by shot() carries it through.
  front->input().setScripted("Vertical", 1);
  auto card = shot();
  EXPECT_TRUE(isCard(*card, 5, 5)) << "the card covers the window";
  EXPECT_TRUE(isBadge(*card, kWidth / 2, 100)) << "with its \"AD\" badge";
  EXPECT_EQ(engine->service<Input>().axis("Vertical"), 0.0f) << "the game gets no input";

  EXPECT_TRUE(runUntil([&] { return !covered(); }, 3)) << "it closes by itself";
  front->input().setScripted("Vertical", 0);
  auto after = shot();
  // The same corner pixel as before, so the change shows that the card itself has gone.
  EXPECT_FALSE(isCard(*after, 5, 5));
  EXPECT_NE(engine->world().find("Canvas/WinPanel"), nullptr) << "the win panel is there";
  EXPECT_FALSE(front->failed());
}

TEST_F(AdWindow, WatchingTheHundredOfferToItsEndPaysAHundredAndOpensTheNext) {
  REQUIRE_VIRTUAL_DISPLAY();
  ASSERT_TRUE(start("5 click Canvas/MainScreen/FreeGold\n9s click Canvas/FreeGold/Window/Offer1\n"));
  // The offer may not exist or be ready yet, hence the null test and the wait.
  ASSERT_TRUE(runUntil([&] { return offer(1) && offer(1)->interactable; }, 15));
  EXPECT_FALSE(offer(2)->interactable);
  // Taken before the video starts, so the whole payment falls between this and the later reading.
  const int before = Database::Instance().Gold();
  ASSERT_TRUE(runUntil([&] { return covered(); }, 10)) << "the video did not start";
  EXPECT_EQ(engine->service<AdDisplay>().fullScreen()->kind, AdDisplay::FullScreen::Kind::Rewarded);
  EXPECT_TRUE(isBadge(*shot(), kWidth / 2, 100));
  EXPECT_TRUE(runUntil([&] { return !covered(); }, 6));
  // Leaves the game a few frames after the ad closes before the gold, the offers and the reward
  // panel are checked.
  runFor(0.2f);
  EXPECT_EQ(Database::Instance().Gold(), before + 100);
  EXPECT_FALSE(offer(1)->interactable);
  EXPECT_TRUE(offer(2)->interactable);
  SceneObject* code = engine->world().find("Canvas/RewardPanel/Window/Code");
  ASSERT_NE(code, nullptr) << "the reward panel shows";
  EXPECT_EQ(code->getComponent<Text>()->text, "100$");
  EXPECT_EQ(engine->world().find("Canvas/MainScreen/Gold")->getComponent<Text>()->text,
            std::to_string(before + 100) + "$");
  EXPECT_FALSE(front->failed());
}

// A real click of the mouse on the card's button, through the window's own events.
TEST_F(AdWindow, ARewardedVideoClosedEarlyPaysNothing) {
  REQUIRE_VIRTUAL_DISPLAY();
  // The click below needs this outside tool, so without it the test is skipped rather than failed.
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(start("5 click Canvas/MainScreen/FreeGold\n9s click Canvas/FreeGold/Window/Offer1\n"));
  ASSERT_TRUE(runUntil([&] { return covered(); }, 20)) << "the video did not start";
  const int before = Database::Instance().Gold();
  // Lets the video play for a while, so that it is closed partway and not at its very start.
  runFor(1);
  // The place comes from AdView for this window size, so the click follows the button if its
  // layout changes.
  click(AdView::closeButton(kWidth, kHeight));
  EXPECT_TRUE(runUntil([&] { return !covered(); }, 2)) << "the click skipped the video";
  // Waits as long as the paid test allows a full video, so a reward that came late would still be
  // caught.
  runFor(6);
  EXPECT_EQ(Database::Instance().Gold(), before);
  EXPECT_TRUE(offer(1)->interactable) << "the rung stays open";
  EXPECT_EQ(AdCalls::instance()->videoAds, 0);
  EXPECT_FALSE(front->failed());
}

}  // namespace
