#pragma once
// Shows the route controller's remaining time as minutes and seconds, once a second.

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class StartPointScript;

class BackDownCounterScript : public Component {
 public:
  Ref<SceneObject> startPoint;

  // Run-time state, found at start: the route controller on `startPoint`, this object's text.
  Ref<StartPointScript> script;
  Ref<Text> comp;

  void onStart() override;
  void UpdateCounter();

  // "2:5" for 125.7 s, "0:-5" for -5.5 s: both parts truncated toward zero, no leading zeros.
  static std::string Format(float remainingSeconds);

  static void describe(TypeBuilder<BackDownCounterScript>& t) {
    t.name("BackDownCounterScript");
    t.field("startPoint", &BackDownCounterScript::startPoint);
    t.op("UpdateCounter", &BackDownCounterScript::UpdateCounter);
  }
};

}  // namespace citybus
