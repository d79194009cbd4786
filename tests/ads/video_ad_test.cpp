/*
 * Tests the ladder of rewarded video offers by pressing its buttons, letting simulated ads play
 * out, then reading the gold, the panel text and which buttons are open. Each test starts a device
 * first and then builds the offers screen, because the screen is created in that device's engine.
 * The rung reached is counted in the orchestrator's videoAds, not in the screen, so a screen can
 * be destroyed and rebuilt without losing progress.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads.h"
#include "ads/video_ad.h"
#include "platform/ui.h"

namespace ads {
namespace {

// The offers screen as a menu scene holds it: five buttons bound to the five offers, all
// non-interactable, and the reward panel with its text.
class Ladder : public Ads {
 protected:
  // The screen stays inactive until its buttons, panel and text are bound, so the component first
  // becomes active with its references in place; the short run then gives it a few frames to open
  // a rung. buttons must not exceed 5, the length of kOps.
  VideoAd& openOffers(size_t buttons = 5) {
    SceneObject& screen = engine->world().create("FreeGold");
    screen.setActive(false);
    VideoAd& offers = screen.addComponent<VideoAd>();
    static constexpr const char* kOps[] = {"RewardVideo1", "RewardVideo2", "RewardVideo3",
                                           "RewardVideo4", "RewardVideo5"};
    for (size_t i = 0; i < buttons; ++i) {
      Button& b = engine->world().create("Offer" + std::to_string(i + 1), &screen).addComponent<Button>();
      b.interactable = false;
      b.addBinding(offers, kOps[i]);
      offers.VideoAdsBtn.emplace_back(&b);
    }
    SceneObject& panel = engine->world().create("RewardPanel", &screen);
    panel.setActive(false);
    offers.Reward_Panel = Ref<SceneObject>(&panel);
    offers.Reward_text = Ref<Text>(&engine->world().create("Text", &panel).addComponent<Text>());
    screen.setActive(true);
    run(0.05f);
    return offers;
  }
  // Which offers can be pressed, as "1" and "0" in ladder order.
  static std::string open(const VideoAd& offers) {
    std::string out;
    for (const Ref<Button>& b : offers.VideoAdsBtn) out += b && b->interactable ? "1" : "0";
    return out;
  }
  // The click goes through the button, so a closed rung starts no ad and pays nothing, though the
  // watching time still passes. rung counts from 0.
  void takeOffer(VideoAd& offers, int rung) {
    offers.VideoAdsBtn[static_cast<size_t>(rung)]->click();
    watch();
  }
};

TEST_F(Ladder, ClimbsFromOneHundredToOneThousandOnceEachAndHoldsItsRungAcrossAReload) {
  readyOn(kLargePhone);
  VideoAd* offers = &openOffers();
  EXPECT_EQ(VideoAd::instance(), offers);
  EXPECT_EQ(open(*offers), "10000");
  const int before = gold();
  takeOffer(*offers, 0);
  EXPECT_EQ(gold(), before + 100);
  EXPECT_EQ(open(*offers), "01000");
  EXPECT_TRUE(offers->Reward_Panel->activeSelf());
  EXPECT_EQ(offers->Reward_text->text, "100$");
  takeOffer(*offers, 0);
  EXPECT_EQ(gold(), before + 100) << "a closed rung cannot be pressed";
  takeOffer(*offers, 1);
  // The second rung adds 250 to the first one's 100.
  EXPECT_EQ(gold(), before + 350);

  // The menu is loaded again: the new screen opens the rung the run has reached.
  engine->world().destroy(offers->object());
  run(0.05f);
  EXPECT_EQ(VideoAd::instance(), nullptr);
  offers = &openOffers();
  // Two rewards were paid, so videoAds is 2 and the button at index 2 opens.
  EXPECT_EQ(open(*offers), "00100");
  for (int rung = 2; rung < 5; ++rung) takeOffer(*offers, rung);
  EXPECT_EQ(gold(), before + 100 + 250 + 500 + 750 + 1000);
  EXPECT_EQ(ads->videoAds, 5);
  EXPECT_EQ(open(*offers), "00000") << "after 1000 no offer is open";
  EXPECT_EQ(offers->Reward_text->text, "1000$");
  offers = &openOffers();
  EXPECT_EQ(open(*offers), "00000");
}

TEST_F(Ladder, OtherRewardsShowThePanelButLeaveTheLadderAlone) {
  readyOn(kLargePhone);
  VideoAd& offers = openOffers();
  // None of these codes is a ladder amount, so videoAds stays 0 and the first rung stays open.
  for (const char* code : {"2000$", "Gold", "2x"}) {
    ads->RewardVideo(code);
    watch();
    EXPECT_EQ(offers.Reward_text->text, code);
    EXPECT_EQ(open(offers), "10000") << code;
  }
  EXPECT_EQ(ads->videoAds, 0);
}

TEST_F(Ladder, ReadsOnlyTheButtonsThatExist) {
  readyOn(kBlockedPhone);
  VideoAd& offers = openOffers(2);
  offers.VideoAdsBtn.emplace_back(nullptr);
  const int before = gold();
  // Calling the offer directly bypasses the buttons. Each call raises videoAds by one whichever
  // rung it belongs to, so the count passes the null entry at index 2 and then runs beyond the
  // three entries, ending at 4.
  for (int i = 0; i < 4; ++i) offers.RewardVideo3();
  EXPECT_EQ(gold(), before + 4 * 500) << "this device pays at once";
  EXPECT_EQ(open(offers), "000");
  engine->world().destroy(offers.object());
  run(0.05f);
  ads->RewardVideo("100$");
  EXPECT_EQ(ads->videoAds, 5) << "paid with no offers screen";

  // Without an orchestrator the screen opens nothing.
  engine->world().destroy(ads->object());
  run(0.05f);
  EXPECT_EQ(AdCalls::instance(), nullptr);
  EXPECT_EQ(open(openOffers()), "00000");
}

}  // namespace
}  // namespace ads
