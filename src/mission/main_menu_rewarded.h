#pragma once
// The outcome of a rewarded offer in the menu: `give` pays rewardGold; "not" does nothing.

#include "platform/scene.h"

namespace citybus {

class MainMenuRewarded : public Component {
 public:
  int rewardGold = 0;

  void give();
  // Bound as "not", which C++ keeps for itself.
  void Not();

  static void describe(TypeBuilder<MainMenuRewarded>& t) {
    t.name("MainMenuRewarded");
    t.field("rewardGold", &MainMenuRewarded::rewardGold);
    t.op("give", &MainMenuRewarded::give);
    t.op("not", &MainMenuRewarded::Not);
  }
};

}  // namespace citybus
