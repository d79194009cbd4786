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

// The zone of the stop the route asks for now.
struct StopZone {
  // The zone's object: where it stands; the bus must face its yaw plus 90 degrees.
  SceneObject* object = nullptr;
  Vec2 tolerance;  // half-sizes of its tolerance box along world X (x) and world Z (y)
  float maxSpeed = 0;
};

struct RouteStatus {
  int stopsDone = 0;
  int stopsWanted = 0;  // 0 on a free map, whose route has no end
  bool isFreeMap = false;
  std::optional<StopZone> zone;
  RouteOutcome outcome = RouteOutcome::Driving;
  float timeLimit = 0;  // as armed at the route's start
  float timeLeft = 0;
  SceneObject* bus = nullptr;  // the player's bus, once the route has spawned it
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
