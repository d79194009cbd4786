/*
 * Samples the player's bus at each physics step and hands the values to the sink as a row; two
 * free functions give the matching CSV text. The bus comes from the current route when that has
 * one, otherwise from a search whose find is kept. Without a sink or a bus the step yields no row.
 */
#include "mission/drive_trace.h"

#include <cstdio>

#include "platform/engine.h"
#include "platform/vehicle.h"

namespace citybus {

namespace {
// Without a route the scenes are searched for a bus at most this often, in seconds.
constexpr double kLookEvery = 1;
}  // namespace

const char* driveTraceHeader() {
  return "time,x,y,z,heading,speed,throttle,brake,steer,stop,stops,zone";
}

std::string driveTraceLine(const DriveTraceRow& r) {
  char line[256];
  // The values follow the order of the header's columns, so the two change together. A line too
  // long for the buffer is cut at 255 characters.
  std::snprintf(line, sizeof line, "%.2f,%.3f,%.3f,%.3f,%.1f,%.3f,%.3f,%.3f,%.3f,%d,%d,%s",
                r.time, r.position.x, r.position.y, r.position.z, r.heading, r.speed, r.throttle,
                r.brake, r.steer, r.stop, r.stops, zoneStateName(r.zone));
  return line;
}

VehicleController* DriveTrace::bus() {
  if (auto route = CurrentRoute::of(engine()).status(); route && route->bus)
    return route->bus->getComponent<VehicleController>();
  // Starting from -1, the first search may run even at time 0. A find ends the searching for as
  // long as the reference holds.
  if (!free_ && clock().unscaledTime() - lookedAt_ >= kLookEvery) {
    lookedAt_ = clock().unscaledTime();
    // Only a bus that is switched on is driven; the garage's is not.
    VehicleController* found = world().findObjectOfType<VehicleController>();
    if (found && found->enabled()) free_ = Ref<VehicleController>(found);
  }
  return free_.get();
}

void DriveTrace::onPhysicsStep() {
  if (!sink) return;
  VehicleController* vc = bus();
  if (!vc) return;
  DriveTraceRow row;
  row.time = clock().time();
  const Transform& t = vc->transform();
  row.position = t.position();
  row.heading = t.rotation().yaw();
  row.speed = vc->speed();
  const DriveCommand& c = vc->lastCommand();
  row.throttle = c.throttle;
  row.brake = c.brake;
  row.steer = c.steer;
  if (auto route = CurrentRoute::of(engine()).status()) {
    row.stop = route->stopsDone + 1;
    row.stops = route->stopsWanted;
    // With 5 of 5 stops done the number would be 6 and is held at 5; with a count of 0 it runs on
    // without a cap.
    if (route->stopsWanted) row.stop = std::min(row.stop, route->stopsWanted);
    if (route->zone) row.zone = route->zone->state;
  }
  sink(row);
}

}  // namespace citybus
