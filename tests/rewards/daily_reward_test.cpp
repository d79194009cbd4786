// The daily reward: visits of the menu on chosen days, with the clock held, the panel's days
// paid, its buttons lit and the gold label showing the new gold.

#include <limits>
#include <utility>
#include <vector>

#include "catalogue/game_configs.h"
#include "garage/daily_reward_system.h"
#include "rewards.h"

namespace rewards {
namespace {

class DailyReward : public Rewards {
 public:
  struct Visit {
    int goldPaid;
    bool gotBus;
    int lit;  // the day button made interactable, 0 for none
    bool panelShown;
  };

 protected:

  // Opens the menu on `day` and reports what the visit paid and showed.
  Visit visit(int day) {
    holdDay(day);
    const int gold = profile().Gold();
    const bool hadBus = profile().CheckBus("bus_direksiyonlu");
    load("0-Menu");
    DailyRewardSystem& panel = reward();
    engine->runFrame();
    Visit v{profile().Gold() - gold, !hadBus && profile().CheckBus("bus_direksiyonlu"), 0,
            panel.object().activeSelf()};
    for (size_t i = 0; i < panel.buttons.size(); ++i)
      if (panel.buttons[i]->interactable) {
        EXPECT_EQ(v.lit, 0) << "two buttons lit";
        v.lit = static_cast<int>(i) + 1;
      }
    return v;
  }
  DailyRewardSystem& reward() {
    return *engine->world().findObjectOfType<DailyRewardSystem>(true);
  }
  static std::string describe(const Visit& v) {
    return std::to_string(v.goldPaid) + " gold" + (v.gotBus ? ", the bus" : "") + ", button " +
           std::to_string(v.lit) + (v.panelShown ? ", shown" : ", hidden");
  }
  void expectVisits(const std::vector<int>& days, const std::vector<Visit>& expected) {
    for (size_t i = 0; i < days.size(); ++i) {
      SCOPED_TRACE("visit on day D" + std::string(days[i] >= kDay ? "+" : "") +
                   std::to_string(days[i] - kDay));
      EXPECT_EQ(describe(visit(days[i])), describe(expected[i]));
    }
  }
};

constexpr DailyReward::Visit kNothing{0, false, 0, false};

TEST_F(DailyReward, DailyVisitsPayTheFiveDaysThenNothingThenStartAgain) {
  expectVisits({kDay, kDay + 1, kDay + 2, kDay + 3, kDay + 4, kDay + 5, kDay + 6},
               {{100, false, 1, true}, {200, false, 2, true}, {300, false, 3, true},
                {400, false, 4, true}, {0, true, 5, true}, kNothing, {100, false, 1, true}});
  EXPECT_EQ(profile().DailyRewardDay(), kDay + 6);
  EXPECT_EQ(profile().DailyRewardGiven(), kDay + 6);
}

TEST_F(DailyReward, ASecondVisitOnTheSameDayPaysNothingAndHidesThePanel) {
  expectVisits({kDay, kDay, kDay + 1, kDay + 1}, {{100, false, 1, true}, kNothing,
                                                  {200, false, 2, true}, kNothing});
}

TEST_F(DailyReward, AMissedDayStartsTheCycleAgain) {
  expectVisits({kDay, kDay + 1, kDay + 3, kDay + 4},
               {{100, false, 1, true}, {200, false, 2, true}, {100, false, 1, true},
                {200, false, 2, true}});
}

TEST_F(DailyReward, AClockSetBackDoesNotStartTheCycleAgain) {
  // Back before the cycle's first day there is nothing to pay; back within it, its day pays.
  expectVisits({kDay, kDay + 1, kDay + 2, kDay - 1, kDay + 1},
               {{100, false, 1, true}, {200, false, 2, true}, {300, false, 3, true}, kNothing,
                {200, false, 2, true}});
  EXPECT_EQ(profile().DailyRewardDay(), kDay);
}

// Day numbers from a damaged profile, near the ends of the int range or below the epoch, are
// read as a missed day: the cycle starts again today, and the next day goes on from there.
TEST_F(DailyReward, StoredDaysThatCannotBeCountAsAMissedDay) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  for (auto [given, started] : {std::pair{kMax, kMax}, std::pair{kMin, kMin},
                                std::pair{kMax, kMin}, std::pair{kDay - 1, kMax},
                                std::pair{-5, kDay - 1}}) {
    SCOPED_TRACE(std::to_string(given) + " " + std::to_string(started));
    profile().DailyRewardGiven(given);
    profile().DailyRewardDay(started);
    expectVisits({kDay, kDay + 1}, {{100, false, 1, true}, {200, false, 2, true}});
    EXPECT_EQ(profile().DailyRewardDay(), kDay);
  }
}

TEST_F(DailyReward, TheGoldLabelsShowThePaymentAtOnce) {
  // The panel starts after the garage, as one shown with a screen that opens later would.
  load("0-Menu");
  reward().object().setActive(false);
  engine->runFrame();
  EXPECT_EQ(text("Canvas/Gold"), "2000$");
  reward().object().setActive(true);
  engine->runFrame();
  EXPECT_EQ(text("Canvas/Gold"), "2100$");
}

TEST_F(DailyReward, AVersionResetInTheSameStartPaysDayOneOnce) {
  // A profile of an older catalogue: the garage resets it, keeping its gold, in the same start
  // as the panel's, which comes first in the scene.
  profile().Version("1.0.0");
  profile().Gold(500);
  profile().DailyRewardGiven(kDay - 3);
  EXPECT_EQ(visit(kDay).lit, 1);
  EXPECT_EQ(profile().Version(), GameConfigs::Version);
  EXPECT_EQ(profile().Gold(), 500 + 2000 + 100);
  EXPECT_EQ(profile().DailyRewardGiven(), kDay);
  EXPECT_EQ(describe(visit(kDay)), describe(kNothing));
}

TEST_F(DailyReward, FewerThanFiveButtonsAreSkipped) {
  for (int d = 0; d < 3; ++d) visit(kDay + d);
  holdDay(kDay + 3);
  load("0-Menu");
  reward().buttons.resize(3);
  const int gold = profile().Gold();
  engine->runFrame();
  EXPECT_EQ(profile().Gold(), gold + 400);
  EXPECT_EQ(profile().DailyRewardGiven(), kDay + 3);
  EXPECT_TRUE(log::contains("buttons holds 3 entries, not 5"));
  holdDay(kDay + 4);
  load("0-Menu");
  reward().buttons.resize(3);
  engine->runFrame();
  EXPECT_TRUE(profile().CheckBus("bus_direksiyonlu"));
}

TEST_F(DailyReward, ARewardBusOutsideTheCatalogueIsRefused) {
  for (int d = 0; d < 4; ++d) visit(kDay + d);
  const auto owned = profile().Busses();
  const int gold = profile().Gold();
  holdDay(kDay + 4);
  load("0-Menu");
  reward().big_reward = "bus_direksiyonlu1";
  engine->runFrame();
  EXPECT_EQ(profile().Busses(), owned);
  EXPECT_EQ(profile().Gold(), gold);
  EXPECT_FALSE(reward().buttons[4]->interactable);
  EXPECT_TRUE(log::contains("big_reward \"bus_direksiyonlu1\" is not a bus of the catalogue"));
  EXPECT_EQ(profile().DailyRewardGiven(), kDay + 4);
}

}  // namespace
}  // namespace rewards
