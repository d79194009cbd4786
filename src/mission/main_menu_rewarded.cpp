/*
 * Adds the reward to the shared profile's gold; the other outcome changes nothing.
 */
#include "mission/main_menu_rewarded.h"

#include "profile/database.h"

namespace citybus {

void MainMenuRewarded::give() {
  Database& profile = Database::Instance();
  profile.AddGold(rewardGold);
}

void MainMenuRewarded::Not() {}

}  // namespace citybus
