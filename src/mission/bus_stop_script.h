#pragma once
// A bus stop: shows a random passenger group when it becomes the target, and when its zone
// reports the bus stopped, plays the 4-second boarding scene with driving control taken away,
// tells the route controller, and resets its passengers 10 seconds after the scene.

#include <string>

#include "platform/scene.h"

namespace citybus {

class BusStopAreaScript;
class StartPointScript;

class BusStopScript : public Component {
 public:
  Ref<SceneObject> startPoint;
  int animationNumber = 0;
  std::string animationTag;
  std::string animationName;
  // The stop's own flag, not the component's switch: a detection counts only while it is set.
  bool enabled = true;
  int id = 0;
  Ref<BusStopAreaScript> area;

  void onStart() override;
  void EnableAnimation();
  void StopDetected(BusStopAreaScript& area);
  void ResetAnimation();
  void DestroyAnimation();
  // Between the detection and the end of the boarding scene.
  bool boarding() const { return boarding_; }

  static void describe(TypeBuilder<BusStopScript>& t);

 private:
  bool boarding_ = false;
  StartPointScript* route() const;
  void showChild(const std::string& name, bool on);
};

}  // namespace citybus
