#pragma once
// What a mission's route controller tells those who watch or drive it from outside the mission
// (the autopilot, the play commands): how many stops are done and wanted, the zone of the stop
// to make now, how the route ended and the time left. It is the one part of the mission that
// other folders may use.

#include <optional>

#include "platform/handle.h"
#include "platform/math.h"

namespace citybus {

class Engine;
class SceneObject;
class StartPointScript;

enum class RouteOutcome { Driving, Won, Lost };

// Where the player's bus stands against a stop's zone, as the zone itself judges it at each
// physics step: its box, its heading and its speed limit, in that order.
enum class ZoneState {
  Closed,    // not the route's target
  Outside,   // open, the bus is not in it
  Inside,    // in the zone, outside its tolerance box
  WrongWay,  // in the box, not facing the zone's way
  TooFast,   // in the box and facing right, too fast
  Holding,   // in the box, facing right and slow: the zone is braking it to a standstill
  Done,      // the bus was stopped there
};

// "closed", "outside", "inside", "wrong way", "too fast", "holding", "done".
const char* zoneStateName(ZoneState state);

// The zone of the stop the route asks for now.
struct StopZone {
  // The zone's object: where it stands; the bus must face its yaw plus 90 degrees. Valid in the
  // frame the status was taken in only (ask for a fresh status each frame).
  SceneObject* object = nullptr;
  Vec2 tolerance;  // half-sizes of its tolerance box along world X (x) and world Z (y)
  float maxSpeed = 0;
  ZoneState state = ZoneState::Closed;
};

// A snapshot of the running route, taken by `status()`: its values describe that moment and its
// pointers live until the end of that frame.
struct RouteStatus {
  int stopsDone = 0;
  int stopsWanted = 0;  // 0 on a free map, whose route has no end
  bool isFreeMap = false;
  std::optional<StopZone> zone;
  RouteOutcome outcome = RouteOutcome::Driving;
  float timeLimit = 0;  // as armed at the route's start
  float timeLeft = 0;
  // The player's bus, once the route has spawned it; like the zone's object, valid in the frame
  // the status was taken in only.
  SceneObject* bus = nullptr;
  // The stop just made is playing its boarding scene (the route already asks for the next).
  bool boarding = false;
};

// The route controller that started last in an engine, kept as one of its services.
class CurrentRoute {
 public:
  static CurrentRoute& of(Engine& engine);

  // The running route's status; none while no route controller lives (free mode, the menu).
  std::optional<RouteStatus> status() const;

 private:
  friend class StartPointScript;
  Ref<StartPointScript> route_;
};

}  // namespace citybus
