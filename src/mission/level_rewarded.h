#pragma once
// The outcome of the lose panel's rewarded offer: `give` grants the running mission 30 more
// seconds; "not" does nothing.

#include "platform/scene.h"

namespace citybus {

class LevelRewarded : public Component {
 public:
  void give();
  // Bound as "not", which C++ keeps for itself.
  void Not();

  static void describe(TypeBuilder<LevelRewarded>& t) {
    t.name("LevelRewarded");
    t.op("give", &LevelRewarded::give);
    t.op("not", &LevelRewarded::Not);
  }
};

}  // namespace citybus
