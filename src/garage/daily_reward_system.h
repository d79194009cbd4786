#pragma once
// The daily reward panel of the main menu: once per local calendar day it pays the next day
// of a five-day cycle, gold on days 1 to 4 and the bus `big_reward` on day 5, when the menu
// starts. A missed day starts the cycle again at day 1; the day after day 5 pays nothing and
// the one after that starts a new cycle. The panel hides itself when there is nothing to pay.
//
// The cycle lives in the profile (`DailyRewardDay`, the day its day 1 fell on, and
// `DailyRewardGiven`, the day of the last payment). Days come from the engine's LocalClock.
// A clock set back to before the last payment never restarts the cycle: such a day pays only
// when it falls on days 1 to 5 of the running cycle.

#include <string>
#include <vector>

#include "garage/marketing.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class DailyRewardSystem : public Component {
 public:
  int day1_reward = 0, day2_reward = 0, day3_reward = 0, day4_reward = 0;
  // A bus of the catalogue; any other name is refused on day 5.
  std::string big_reward;
  // One per day of the cycle, in day order; only the day paid is interactable.
  std::vector<Ref<Button>> buttons;
  // The garage, whose gold labels show a payment at once.
  Ref<Marketing> market;

  // Brings the profile to the catalogue's version first, then decides and pays.
  void onStart() override;

  static void describe(TypeBuilder<DailyRewardSystem>& t) {
    t.name("DailyRewardSystem");
    t.field("day1_reward", &DailyRewardSystem::day1_reward);
    t.field("day2_reward", &DailyRewardSystem::day2_reward);
    t.field("day3_reward", &DailyRewardSystem::day3_reward);
    t.field("day4_reward", &DailyRewardSystem::day4_reward);
    t.field("big_reward", &DailyRewardSystem::big_reward);
    t.field("buttons", &DailyRewardSystem::buttons);
    t.field("market", &DailyRewardSystem::market);
  }

 private:
  static constexpr int kDays = 5;
  // A stored day further ahead of today than this is taken for a damaged value.
  static constexpr int kDaysAhead = 366;

  // Pays day `day` (1 to 5) of the cycle and records today as the day of the last payment.
  void GiveReward(int day);
  void lightButton(int day);

  // Run-time state, never read from a scene file.
  int currentday = 0;
};

}  // namespace citybus
