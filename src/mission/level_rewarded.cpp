/*
 * Passes an accepted offer to the running route controller, or logs an error when there is none to
 * extend.
 */
#include "mission/level_rewarded.h"

#include "mission/start_point_script.h"
#include "platform/log.h"

namespace citybus {

void LevelRewarded::give() {
  if (StartPointScript* route = StartPointScript::sp())
    route->GiveExtraTime();
  else
    log::error("LevelRewarded: no route controller is running, so there is no time to extend");
}

void LevelRewarded::Not() {}

}  // namespace citybus
