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
  bool isFreeMap = false;
  int timeGain = 0;
  Ref<SceneObject> camera;
  Ref<SceneObject> canvas;
  std::vector<Ref<SceneObject>> busStops;
  Ref<SceneObject> loseScreen;
  Ref<SceneObject> winScreen;
  Ref<SceneObject> winScreenGainText;
  Ref<SceneObject> loseScreenGainText;
  Ref<SceneObject> newLevel;

  // Run-time state, never read from a scene file.
  int firstGain = 0;       // a free map's pay for each stop (its `gain`)
  int busStopIndex = 0;    // the stop open now
  float endingTime = 0;    // the game time at which the time runs out
  Ref<SceneObject> bus;    // the player's bus, spawned at the start
  Ref<SceneObject> arrow;  // points the way; it hides this close to the stop:
  float arrow_dist = 25;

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

  static void describe(TypeBuilder<StartPointScript>& t) {
    t.name("StartPointScript");
    t.field("time", &StartPointScript::time);
    t.field("gain", &StartPointScript::gain);
    t.field("isFreeMap", &StartPointScript::isFreeMap);
    t.field("timeGain", &StartPointScript::timeGain);
    t.field("camera", &StartPointScript::camera);
    t.field("canvas", &StartPointScript::canvas);
    t.field("busStops", &StartPointScript::busStops);
    t.field("loseScreen", &StartPointScript::loseScreen);
    t.field("winScreen", &StartPointScript::winScreen);
    t.field("winScreenGainText", &StartPointScript::winScreenGainText);
    t.field("loseScreenGainText", &StartPointScript::loseScreenGainText);
    t.field("newLevel", &StartPointScript::newLevel);
    t.op("ActivateFirstBusStop", &StartPointScript::ActivateFirstBusStop);
    t.op("Win", &StartPointScript::Win);
    t.op("Lose", &StartPointScript::Lose);
    t.op("TimeOut", &StartPointScript::TimeOut);
    t.op("ExtraTime", &StartPointScript::ExtraTime);
    t.op("GiveExtraTime", &StartPointScript::GiveExtraTime);
  }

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
