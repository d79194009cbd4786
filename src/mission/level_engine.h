#pragma once
// The level opener: opens a mission, a free map or free mode once the profile has it open,
// showing the loading panel and handing the choice to the loading screen on it. Numbers count
// from 1.

#include "mission/loading_script.h"
#include "platform/scene.h"

namespace citybus {

class LevelEngine : public Component {
 public:
  Ref<SceneObject> LoadingPanel;  // required
  Ref<LoadingScript> loadingScript;  // required

  void OpenLevel(int Index);
  void OpenFreeMap(int Index);
  void OpenFreeMode();

  static void describe(TypeBuilder<LevelEngine>& t) {
    t.name("LevelEngine");
    t.field("LoadingPanel", &LevelEngine::LoadingPanel).required();
    t.field("loadingScript", &LevelEngine::loadingScript).required();
    t.op("OpenLevel", &LevelEngine::OpenLevel);
    t.op("OpenFreeMap", &LevelEngine::OpenFreeMap);
    t.op("OpenFreeMode", &LevelEngine::OpenFreeMode);
  }

 private:
  // The loading screen when it can take a request, after showing the panel; null otherwise.
  LoadingScript* showLoading();
};

}  // namespace citybus
