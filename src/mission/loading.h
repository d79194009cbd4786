#pragma once
// The start-up loader: after 3.5 seconds of game time it switches its Ads object on and moves
// on to the scene at position 1 of the build list.

#include "platform/scene.h"

namespace citybus {

class LOADING : public Component {
 public:
  static constexpr float kDelay = 3.5f;

  Ref<SceneObject> Ads;  // required

  void onStart() override;
  void nextScene();

  static void describe(TypeBuilder<LOADING>& t) {
    t.name("LOADING");
    t.field("Ads", &LOADING::Ads).required();
    t.op("nextScene", &LOADING::nextScene);
  }
};

}  // namespace citybus
