#pragma once
// A row of the drive at every physics step, for checking the handling and for a player's bug
// report: where the player's bus is, how fast it goes, what drives it, and how it stands
// against the current stop's zone. The rows go to a sink the command gives, which writes them.

#include <functional>

#include "mission/route_status.h"
#include "platform/handle.h"
#include "platform/scene.h"

namespace citybus {

class VehicleController;

struct DriveTraceRow {
  double time = 0;      // game clock, seconds
  Vec3 position;
  float heading = 0;    // yaw, degrees
  float speed = 0;      // along the bus's forward, units per second
  float throttle = 0;   // signed by the direction it drives
  float brake = 0;
  float steer = 0;
  int stop = 0;         // the stop the route asks for, counted from 1; 0 without a route
  int stops = 0;        // the route's count, 0 on a free map or without a route
  ZoneState zone = ZoneState::Closed;
};

// The CSV header line and a row as a CSV line, both without the line's end.
const char* driveTraceHeader();
std::string driveTraceLine(const DriveTraceRow& row);

class DriveTrace : public Component {
 public:
  std::function<void(const DriveTraceRow&)> sink;

  void onPhysicsStep() override;

 private:
  VehicleController* bus();

  Ref<VehicleController> free_;  // the bus found without a route (free mode)
  double lookedAt_ = -1;        // when the scenes were last searched for it
};

}  // namespace citybus
