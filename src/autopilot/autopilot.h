#pragma once
// Drives the player's bus the way a careful player would, through the same inputs a player
// uses ("Vertical", "Horizontal"): along the lanes of the city's street grid to the route's
// current stop, slowing for turns and below the zone's limit, and stopping inside the zone's
// tolerance box facing the zone's way. Without a route (free mode) it tours the grid.

#include <optional>

#include "mission/lane_planner.h"
#include "mission/route_status.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace citybus {

class VehicleController;
class StreetGrid;

class Autopilot : public Component {
 public:
  static constexpr float kCruiseSpeed = 9;
  static constexpr float kTurnSpeed = 4;
  static constexpr float kComfortableBraking = 0.9f;  // units per second squared
  static constexpr float kWheelbase = 6.2f;

  void onPhysicsStep() override;

  // Whether it has a way to its target; false while there is nothing to drive or no way.
  bool hasPlan() const { return path_.has_value(); }
  int replans() const { return replans_; }

 private:
  bool findBus(const std::optional<RouteStatus>& route);
  void neutral();
  void replan();
  void pickTourTarget();
  void steerAndPace(float along);

  Input* input_ = nullptr;
  CurrentRoute* routes_ = nullptr;  // looked up once
  Input::Handle vertical_ = 0, horizontal_ = 0, handbrake_ = 0;  // looked up once
  Ref<SceneObject> bus_;
  Ref<VehicleController> controller_;
  Ref<StreetGrid> grid_;
  // The scene activation the grid was last looked for in, and not found, since the bus came.
  long gridMissingIn_ = -1;
  Ref<SceneObject> target_;  // the zone it drives to
  Vec2 targetTolerance_;
  Vec3 tourTarget_;
  Heading tourHeading_ = 0;
  std::optional<LanePath> path_;
  size_t segment_ = 0;
  bool holding_ = false;
  int replans_ = 0;
};

}  // namespace citybus
