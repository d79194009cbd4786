#include "mission/loading_script.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/game_configs.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/store.h"

namespace citybus {

void LoadingScript::onStart() {
  fill_ = 0;
  showFill();
}

void LoadingScript::onFrame() {
  if (!OnLoad) return;
  if (sceneLoadingOperation->failed()) {
    // Without this the player would be left looking at the bar for good.
    log::error("LoadingScript: scene \"" + sceneLoadingOperation->sceneName() +
               "\" could not be loaded; staying in this scene");
    OnLoad = false;
    sceneLoadingOperation.reset();
    fill_ = 0;
    showFill();
    object().setActive(false);
    return;
  }
  fill_ = std::clamp(fill_ + sceneLoadingOperation->progress(), 0.0f, 1.0f);
  if (fill_ == 1.0f) sceneLoadingOperation->setAllowActivation(true);
  showFill();
}

void LoadingScript::showFill() {
  if (loadingBar) loadingBar->setFillAmount(fill_);
  if (percent) percent->text = std::to_string(PercentShown(fill_));
}

int LoadingScript::PercentShown(float fill) { return static_cast<int>(std::lround(fill * 99.0f)); }

void LoadingScript::OpenLevel() {
  if (LevelIndex < 1 || LevelIndex > static_cast<int>(GameConfigs::Levels.size())) {
    log::error("LoadingScript: there is no mission number " + std::to_string(LevelIndex));
    return;
  }
  load(kMissionMode, GameConfigs::Levels[LevelIndex - 1], GameConfigs::Scenes[LevelIndex - 1]);
}

void LoadingScript::OpenFreeMap() {
  if (LevelIndex < 1 || LevelIndex > static_cast<int>(GameConfigs::FreeMaps.size())) {
    log::error("LoadingScript: there is no free map number " + std::to_string(LevelIndex));
    return;
  }
  load(kMissionMode, GameConfigs::FreeMaps[LevelIndex - 1],
       GameConfigs::FreeMapScenes[LevelIndex - 1]);
}

void LoadingScript::Freemode() { load(kFreeMode, {}, GameConfigs::FreeMapScenes[0]); }

void LoadingScript::LevelIndexSelect(int index) {
  LevelIndex = index;
  OpenLevel();
}

void LoadingScript::FreeMapIndexSelect(int index) {
  LevelIndex = index;
  OpenFreeMap();
}

bool LoadingScript::busy() const { return OnLoad || engine().scenes().isLoading(); }

void LoadingScript::load(int mode, std::string_view level, std::string_view scene) {
  // A second request would rewrite the hand-over keys under the scene already on its way.
  if (busy()) {
    log::info("LoadingScript: a scene is already loading; the request for \"" +
              std::string(scene) + "\" is ignored");
    return;
  }
  KeyValueStore& store = engine().service<KeyValueStore>();
  store.setInt("Mode", mode);
  if (!level.empty()) store.setString("LoadingLevel", level);
  sceneLoadingOperation = engine().scenes().loadAsync(scene);
  sceneLoadingOperation->setAllowActivation(false);
  OnLoad = true;
  // The select entry points come without the opener, which shows the panel; a hidden screen
  // would never fill its bar nor let the scene in.
  object().setActive(true);
}

}  // namespace citybus
