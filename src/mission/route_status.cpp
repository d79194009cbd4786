#include "mission/route_status.h"

#include "mission/start_point_script.h"
#include "platform/engine.h"

namespace citybus {

CurrentRoute& CurrentRoute::of(Engine& engine) { return engine.service<CurrentRoute>(); }

std::optional<RouteStatus> CurrentRoute::status() const {
  const StartPointScript* route = route_.get();
  if (!route) return std::nullopt;
  return route->status();
}

}  // namespace citybus
