#pragma once
// The route controller of a mission or free map: spawns the player's bus at the start point,
// runs the time limit, opens the route's stops one after another as each is completed, and ends
// in a win that pays the mission's gold, or in the lose state. A free map hands out random stops
// without end, each paying gold and adding time.

#include <optional>
#include <vector>

#include "mission/route_guide.h"
#include "mission/route_status.h"
#include "platform/scene.h"

namespace citybus {

class BusStopScript;
class BusStopAreaScript;
class StreetGrid;

class StartPointScript : public Component {
 public:
  float time = 0;
  int gain = 0;
  int firstGain = 0;
  bool isFreeMap = false;
  int timeGain = 0;
  Ref<SceneObject> camera;
  Ref<SceneObject> canvas;
  std::vector<Ref<SceneObject>> busStops;
  int busStopIndex = 0;
  float endingTime = 0;
  Ref<SceneObject> bus;
  Ref<SceneObject> arrow;
  float arrow_dist = 25;
  Ref<SceneObject> loseScreen;
  Ref<SceneObject> winScreen;
  Ref<SceneObject> winScreenGainText;
  Ref<SceneObject> loseScreenGainText;
  Ref<SceneObject> newLevel;

  // The route controller that started last in the running engine, or null.
  static StartPointScript* sp();

  void onStart() override;
  void onFrame() override;
  void onLateFrame() override;

  void ActivateFirstBusStop();
  void NextStop(BusStopScript& stop, BusStopAreaScript& area);
  void Win();
  void Lose();
  float getRemainingTime() const;
  // Loses when the time has run out, once for each deadline however many calls are pending
  // (extra time granted twice, or after a loss with time left, leaves several); a deadline
  // that has moved since the call was armed arms it again for the time that remains.
  void TimeOut();
  void ExtraTime();
  void GiveExtraTime();

  // Stops done and wanted, the current stop's zone, the outcome and the time left.
  RouteStatus status() const;
  // The way to the current stop along the lanes, followed each frame.
  const RouteGuide& guide() const { return guide_; }
  // The city's street grid; null in a scene without one.
  const StreetGrid* grid() const { return grid_.get(); }

  // The arrow points at the way this far ahead of the bus, round the next turn.
  static constexpr float kArrowAhead = 20;

  static void describe(TypeBuilder<StartPointScript>& t);

 private:
  BusStopScript* stopAt(int index) const;
  void openStop(int index);

  // The deadline (`endingTime`) that has already been lost, if any.
  std::optional<float> lostDeadline_;
  RouteOutcome outcome_ = RouteOutcome::Driving;
  int stopsDone_ = 0;
  Ref<BusStopScript> lastStop_;  // the stop made last, for its boarding scene
  Ref<StreetGrid> grid_;
  RouteGuide guide_;
  float timeLimit_ = 0;
};

}  // namespace citybus
