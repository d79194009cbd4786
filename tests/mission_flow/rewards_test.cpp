/*
 * Checks gold paid out in the menu: the reward buttons, and gifts that pay the amount set
 * beforehand once per name. Given names are kept in the store, so a reload of the scene does not
 * make them payable again.
 */
#include "flow.h"
#include "mission/bus_similator_manager.h"
#include "platform/ui.h"

using namespace citybus;

namespace {

class MenuRewards : public flow::Flow {
 protected:
  void SetUp() override { open("0-Menu"); }
};

TEST_F(MenuRewards, TheMenuRewardPaysItsGoldAndTheRefusalNothing) {
  const int before = profile().Gold();
  component<Button>("Canvas/RewardRefused").click();
  EXPECT_EQ(profile().Gold(), before);
  component<Button>("Canvas/RewardGiven").click();
  EXPECT_EQ(profile().Gold(), before + 300);
}

TEST_F(MenuRewards, EachGiftNamePaysOnceForTheLifeOfTheProfile) {
  const int before = profile().Gold();
  auto& gifts = component<BusSimilatorManager>("Rewards");
  // With no amount set this pays 0 but still uses the name up.
  gifts.GiveGoldFor("rate");
  EXPECT_EQ(profile().Gold(), before) << "nothing is set to pay yet";
  EXPECT_EQ(store().getInt("gg_for_rate"), 1);

  gifts.GiveGoldSet(150);
  gifts.GiveGoldFor("share");
  gifts.GiveGoldFor("share");
  EXPECT_EQ(profile().Gold(), before + 150);
  gifts.GiveGoldFor("rate");
  EXPECT_EQ(profile().Gold(), before + 150) << "\"rate\" was already given, at 0";

  open("0-Menu");
  auto& again = component<BusSimilatorManager>("Rewards");
  again.GiveGoldSet(500);
  again.GiveGoldFor("share");
  again.GiveGoldFor("follow");
  // Only "follow" is new here: 150 from before plus its 500 makes 650, while "share" adds nothing.
  EXPECT_EQ(profile().Gold(), before + 650);
}

}  // namespace
