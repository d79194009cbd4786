/*
 * Checks a request before anything on screen changes, then passes it to the loading screen. A
 * mission or free map must have a valid number and be open in the profile; only then is the panel
 * shown and the loader given the number. Free mode has neither check, but it too gives way to a
 * load under way.
 */
#include "mission/level_engine.h"

#include <string>

#include "ads/ad_requests.h"
#include "catalogue/game_configs.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "profile/database.h"

namespace citybus {

namespace {

// Guards the `Index - 1` subscripts of the callers: 0 and anything above the table's size are
// logged and refused.
template <class Table>
bool numbered(const Table& table, int index, const char* what) {
  if (index >= 1 && index <= static_cast<int>(table.size())) return true;
  log::error(std::string("LevelEngine: there is no ") + what + " number " + std::to_string(index));
  return false;
}

}  // namespace

void LevelEngine::OpenLevel(int Index) {
  if (!numbered(GameConfigs::Levels, Index, "mission")) return;
  if (!Database::Instance().CheckLevel(GameConfigs::Levels[Index - 1])) return;
  LoadingScript* loader = showLoading();
  if (!loader) return;
  loader->LevelIndex = Index;
  loader->OpenLevel();
}

void LevelEngine::OpenFreeMap(int Index) {
  if (!numbered(GameConfigs::FreeMaps, Index, "free map")) return;
  if (!Database::Instance().CheckFreeMap(GameConfigs::FreeMaps[Index - 1])) return;
  LoadingScript* loader = showLoading();
  if (!loader) return;
  loader->LevelIndex = Index;
  loader->OpenFreeMap();
}

void LevelEngine::OpenFreeMode() {
  // Asked before `showLoading` asks again, so a refused request neither calls for an ad nor
  // restarts the clock.
  if (loadingScript && loadingScript->busy()) return;
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
  engine().clock().setTimeScale(1);
  if (LoadingScript* loader = showLoading()) loader->Freemode();
}

LoadingScript* LevelEngine::showLoading() {
  if (!loadingScript) return nullptr;
  if (loadingScript->busy()) {
    log::info("LevelEngine: a scene is already loading; the request is ignored");
    return nullptr;
  }
  if (LoadingPanel) LoadingPanel->setActive(true);
  return loadingScript.get();
}

}  // namespace citybus
