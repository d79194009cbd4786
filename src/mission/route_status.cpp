/*
 * Gives code outside the mission a view of the running route through an engine service that holds
 * a handle to its controller, and names the zone states as text.
 */
#include "mission/route_status.h"

#include "mission/start_point_script.h"
#include "platform/engine.h"

namespace citybus {

const char* zoneStateName(ZoneState state) {
  switch (state) {
    case ZoneState::Closed: return "closed";
    case ZoneState::Outside: return "outside";
    case ZoneState::Inside: return "inside";
    case ZoneState::WrongWay: return "wrong way";
    case ZoneState::TooFast: return "too fast";
    case ZoneState::Holding: return "holding";
    case ZoneState::Done: return "done";
  }
  // Reached only by a value outside the enumerators.
  return "closed";
}

CurrentRoute& CurrentRoute::of(Engine& engine) { return engine.service<CurrentRoute>(); }

std::optional<RouteStatus> CurrentRoute::status() const {
  // The handle is tested on each call, so callers must expect an empty result.
  const StartPointScript* route = route_.get();
  if (!route) return std::nullopt;
  return route->status();
}

}  // namespace citybus
