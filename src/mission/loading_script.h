#pragma once
// The loading screen: stores the hand-over keys ("Mode", "LoadingLevel") for the city scene,
// loads that scene in the background with its activation held back, grows the bar by the
// load's progress every frame and lets the new scene take over once the bar is full.

#include <memory>
#include <string_view>

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class SceneLoad;

class LoadingScript : public Component {
 public:
  // The values stored under "Mode".
  static constexpr int kFreeMode = 1;
  static constexpr int kMissionMode = 2;

  Ref<Image> loadingBar;
  Ref<Text> percent;
  // Number of the requested mission or free map, counted from 1.
  int LevelIndex = 0;

  // Run-time state, never read from a scene file.
  std::shared_ptr<SceneLoad> sceneLoadingOperation;  // the load under way, if any
  bool OnLoad = false;

  void onStart() override;
  void onFrame() override;

  // Load mission or free map LevelIndex, without checking that it is open.
  void OpenLevel();
  void OpenFreeMap();
  void Freemode();
  void LevelIndexSelect(int index);
  void FreeMapIndexSelect(int index);

  // Whether a scene is being loaded, so that a further request would be ignored.
  bool busy() const;

  // The percentage shown for a bar fill: 0 to 99, never 100.
  static int PercentShown(float fill);

  static void describe(TypeBuilder<LoadingScript>& t) {
    t.name("LoadingScript");
    t.field("loadingBar", &LoadingScript::loadingBar);
    t.field("percent", &LoadingScript::percent);
    t.field("LevelIndex", &LoadingScript::LevelIndex);
    t.op("OpenLevel", &LoadingScript::OpenLevel);
    t.op("OpenFreeMap", &LoadingScript::OpenFreeMap);
    t.op("Freemode", &LoadingScript::Freemode);
    t.op("LevelIndexSelect", &LoadingScript::LevelIndexSelect);
    t.op("FreeMapIndexSelect", &LoadingScript::FreeMapIndexSelect);
  }

 private:
  // `level` empty leaves "LoadingLevel" as it is.
  void load(int mode, std::string_view level, std::string_view scene);
  void showFill();

  float fill_ = 0;
};

}  // namespace citybus
