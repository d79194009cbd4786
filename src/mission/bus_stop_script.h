#pragma once
// A bus stop: shows a random passenger group when it becomes the target, and when its zone
// reports the bus stopped, plays the 4-second boarding scene with driving control taken away,
// tells the route controller, and resets its passengers 10 seconds after the scene.
//
// The boarding scene, seen from the kerb: the bus's doors (its material loader's) slide open
// with the stop's door chime, the passengers walk one after another to the nearest door and
// go in, and the doors close before the driving resumes.

#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace citybus {

class BusStopAreaScript;
class StartPointScript;

class BusStopScript : public Component {
 public:
  Ref<SceneObject> startPoint;
  int animationNumber = 0;
  std::string animationTag;
  // The stop's own flag, not the component's switch: a detection counts only while it is set.
  bool enabled = true;

  // Run-time state, never read from a scene file.
  std::string animationName;    // the passengers' group drawn for this visit
  int id = 0;                   // the stop's place in its route, given by the route
  Ref<BusStopAreaScript> area;  // the zone among this object's children

  void onStart() override;
  void onFrame() override;
  void EnableAnimation();
  void StopDetected(BusStopAreaScript& area);
  void ResetAnimation();
  void DestroyAnimation();
  // Between the detection and the end of the boarding scene.
  bool boarding() const { return boarding_; }

  static void describe(TypeBuilder<BusStopScript>& t) {
    t.name("BusStopScript");
    t.field("startPoint", &BusStopScript::startPoint);
    t.field("animationNumber", &BusStopScript::animationNumber);
    t.field("animationTag", &BusStopScript::animationTag);
    t.field("enabled", &BusStopScript::enabled);
    t.op("EnableAnimation", &BusStopScript::EnableAnimation);
    t.op("ResetAnimation", &BusStopScript::ResetAnimation);
    t.op("DestroyAnimation", &BusStopScript::DestroyAnimation);
  }

 private:
  struct Moving {
    Ref<SceneObject> object;
    Vec3 home;  // local position before the scene
  };
  bool boarding_ = false;
  float sceneTime_ = 0;
  std::vector<Moving> doors_;
  std::vector<Moving> walkers_;
  StartPointScript* route() const;
  void showChild(const std::string& name, bool on);
  void startScene(SceneObject* bus);
  void sendWalkersHome();
};

}  // namespace citybus
