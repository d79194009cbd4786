#include "garage/daily_reward_system.h"

#include <cstdint>

#include "catalogue/game_configs.h"
#include "garage/marketing.h"
#include "garage/profile_version.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "profile/database.h"
#include "profile/local_clock.h"

namespace citybus {

void DailyRewardSystem::onStart() {
  checkProfileVersion(engine());
  if (buttons.size() != kDays)
    log::warning("DailyRewardSystem on \"" + object().name() + "\": buttons holds " +
                 std::to_string(buttons.size()) + " entries, not " + std::to_string(kDays));
  for (const Ref<Button>& b : buttons)
    if (b) b->interactable = false;

  Database& profile = Database::Instance();
  currentday = engine().service<LocalClock>().dayNumber();
  const int given = profile.DailyRewardGiven();
  if (given == currentday) {
    object().setActive(false);
    return;
  }
  // Spans between day numbers are taken in a wider type, so that stored days near the ends of
  // the int range (a damaged profile) cannot overflow. A gap of two days or more (or nothing
  // ever paid) starts the cycle again today; so does a stored day that cannot be (before the
  // epoch, or more than a year ahead). A small negative gap, from a clock set back, does not.
  const auto implausible = [&](int day) {
    return day < 0 || int64_t{day} - currentday > kDaysAhead;
  };
  const int64_t gap = int64_t{currentday} - given;
  if (gap >= 2 || implausible(given) || implausible(profile.DailyRewardDay()))
    profile.DailyRewardDay(currentday);
  const int64_t k = int64_t{currentday} - profile.DailyRewardDay();
  if (k >= 0 && k < kDays)
    GiveReward(static_cast<int>(k) + 1);
  else
    object().setActive(false);
}

void DailyRewardSystem::GiveReward(int day) {
  log::info("Reward gvng for:" + std::to_string(day1_reward));
  Database& profile = Database::Instance();
  const int gold[] = {day1_reward, day2_reward, day3_reward, day4_reward};
  if (day >= 1 && day < kDays) {
    lightButton(day);
    profile.AddGold(gold[day - 1]);
    if (market)
      market->UpdateGoldText();
    else
      log::warning("DailyRewardSystem on \"" + object().name() +
                   "\": market is not set, so the gold labels wait for their next refresh");
  } else if (day == kDays) {
    if (GameConfigs::GetBusID(big_reward) < 0) {
      log::error("DailyRewardSystem on \"" + object().name() + "\": big_reward \"" + big_reward +
                 "\" is not a bus of the catalogue; nothing is granted");
    } else {
      lightButton(day);
      profile.addBus(big_reward);
    }
  }
  profile.DailyRewardGiven(currentday);
}

void DailyRewardSystem::lightButton(int day) {
  if (day <= static_cast<int>(buttons.size()) && buttons[day - 1])
    buttons[day - 1]->interactable = true;
}

}  // namespace citybus
