/*
 * Turns a gift name into a stored flag that decides whether the profile's gold grows; the amount
 * has to be set beforehand, as it starts at 0.
 */
#include "mission/bus_similator_manager.h"

#include "platform/engine.h"
#include "platform/store.h"
#include "profile/database.h"

namespace citybus {

void BusSimilatorManager::GiveGoldSet(int hm) { how_much = hm; }

void BusSimilatorManager::GiveGoldFor(const std::string& what) {
  KeyValueStore& store = engine().service<KeyValueStore>();
  const std::string key = "gg_for_" + what;
  if (store.getInt(key) != 0) return;
  // The flag goes in before the gold, so a name is used up even when the amount is 0.
  store.setInt(key, 1);
  Database& profile = Database::Instance();
  profile.AddGold(how_much);
}

}  // namespace citybus
