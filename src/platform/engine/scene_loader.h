#pragma once
// Leaves for another scene from a button: `Load` loads `scene`, `LoadNamed` the scene it is
// given, at the end of the frame, with the clock running.

#include <string>

#include "platform/scene.h"

namespace citybus {

class SceneLoader : public Component {
 public:
  std::string scene;

  void Load();
  void LoadNamed(const std::string& name);

  static void describe(TypeBuilder<SceneLoader>& t) {
    t.name("SceneLoader");
    t.field("scene", &SceneLoader::scene);
    t.op("Load", &SceneLoader::Load);
    t.op("LoadNamed", &SceneLoader::LoadNamed);
  }
};

}  // namespace citybus
