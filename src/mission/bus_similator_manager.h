#pragma once
// One-time gold gifts: each gift name pays the amount last set by GiveGoldSet, once for the
// life of the profile (the flag "gg_for_" + name stays in the store).

#include <string>

#include "platform/scene.h"

namespace citybus {

class BusSimilatorManager : public Component {
 public:
  void GiveGoldSet(int hm);
  void GiveGoldFor(const std::string& what);

  static void describe(TypeBuilder<BusSimilatorManager>& t) {
    t.name("BusSimilatorManager");
    t.op("GiveGoldSet", &BusSimilatorManager::GiveGoldSet);
    t.op("GiveGoldFor", &BusSimilatorManager::GiveGoldFor);
  }

 private:
  // Run-time state, never read from a scene file.
  int how_much = 0;
};

}  // namespace citybus
