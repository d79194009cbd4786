/*
 * Brings the stored profile to the catalogue's version, then makes the one-time grant of the first
 * bus, guarded by a stored flag.
 */
#include "garage/profile_version.h"

#include <string>

#include "catalogue/game_configs.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"
#include "profile/database.h"

namespace citybus {

void checkProfileVersion(Engine& engine) {
  Database& p = Database::Instance();
  if (p.Version() != GameConfigs::Version) {
    // Read before Reset, which would lose it.
    const int kept = p.Gold();
    p.Reset();
    p.AddGold(kept);
  }
  KeyValueStore& store = engine.service<KeyValueStore>();
  // Comes after the version check, so that a reset cannot wipe the bus just granted.
  if (store.getInt("OneTime") != 1) {
    store.setInt("OneTime", 1);
    p.CurrentBus(0);
    log::info("Database.Instance.CurrentBus " + std::to_string(p.CurrentBus()));
    p.addBus("bus_modern");
  }
}

}  // namespace citybus
