#include "mission/main_menu_rewarded.h"

#include "profile/database.h"

namespace citybus {

void MainMenuRewarded::give() {
  Database& profile = Database::Instance();
  profile.AddGold(rewardGold);
}

void MainMenuRewarded::Not() {}

void MainMenuRewarded::describe(TypeBuilder<MainMenuRewarded>& t) {
  t.name("MainMenuRewarded");
  t.field("rewardGold", &MainMenuRewarded::rewardGold);
  t.op("give", &MainMenuRewarded::give);
  t.op("not", &MainMenuRewarded::Not);
}

}  // namespace citybus
