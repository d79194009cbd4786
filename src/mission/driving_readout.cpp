#include "mission/driving_readout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mission/level_selector.h"
#include "mission/start_point_script.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace citybus {

namespace {
Text* textOn(const Ref<SceneObject>& o) { return o ? o->getComponent<Text>() : nullptr; }
void show(const Ref<SceneObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}
// Distances are shown to the nearest 10 m, so that the number does not flicker.
int roundedDistance(float metres) { return static_cast<int>(std::lround(metres / 10)) * 10; }
// On the ground, from the bus to the stop's middle.
float straightDistance(const StopZone& zone, Vec3 bus) {
  Vec3 d = zone.object->transform().position() - bus;
  d.y = 0;
  return d.length();
}
}  // namespace

DrivingReadout::Cue DrivingReadout::cueFor(ZoneState zone, bool boarding) {
  if (boarding) return Cue::Boarding;
  switch (zone) {
    case ZoneState::TooFast: return Cue::SlowDown;
    case ZoneState::WrongWay: return Cue::TurnTheBus;
    case ZoneState::Holding: return Cue::Hold;
    case ZoneState::Done: return Cue::Boarding;
    case ZoneState::Closed:
    case ZoneState::Outside:
    case ZoneState::Inside: return Cue::None;
  }
  return Cue::None;
}

DrivingReadout::Cue DrivingReadout::placeCue(const StopZone& zone, Vec3 bus, Vec3 busForward,
                                              float speed) {
  if (!zone.object || (zone.state != ZoneState::Inside && zone.state != ZoneState::Outside) ||
      !(std::abs(speed) < zone.maxSpeed))
    return Cue::None;
  const Transform& t = zone.object->transform();
  Vec3 d = t.position() - bus;  // from the bus to the box's middle
  d.y = 0;
  if (d.length() > kNear) return Cue::None;
  // The box's half-sizes are in world axes; the road runs along the one nearer the zone's way,
  // its yaw plus 90 degrees.
  Vec3 way = Quat::euler(0, t.rotation().yaw() + 90, 0) * Vec3::forward();
  // A bus on the crossing street, across the stop's road, is not yet on its way in.
  if (std::abs(dot(way, busForward)) < kAlongTheRoad) return Cue::None;
  bool alongX = std::abs(way.x) >= std::abs(way.z);
  float along = alongX ? d.x : d.z, across = alongX ? d.z : d.x;
  float alongHalf = alongX ? zone.tolerance.x : zone.tolerance.y;
  float acrossHalf = alongX ? zone.tolerance.y : zone.tolerance.x;
  if (std::abs(along) >= alongHalf) {
    Vec3 road = alongX ? Vec3{along, 0, 0} : Vec3{0, 0, along};
    return dot(road, busForward) > 0 ? Cue::PullForward : Cue::BackUp;
  }
  if (std::abs(across) >= acrossHalf) return Cue::InLane;
  return Cue::None;
}

void DrivingReadout::onStart() {
  if (startPoint) route_ = Ref<StartPointScript>(startPoint->getComponent<StartPointScript>());
  if (selector) selector_ = Ref<LevelSelector>(selector->getComponent<LevelSelector>());
  speedText_ = textOn(speed);
  stopText_ = textOn(stop);
  distanceText_ = textOn(distance);
}

void DrivingReadout::write(Text* text, int& shown, int value, const char* suffix) {
  if (!text || shown == value) return;
  shown = value;
  text->text = std::to_string(value) + suffix;
}

void DrivingReadout::onFrame() {
  StartPointScript* route = route_.get();
  RouteStatus status;
  if (route)
    status = route->status();
  else if (LevelSelector* free = selector_.get())
    status.bus = free->bus.get();
  else
    return;
  if (status.bus && (!bus_ || &bus_->object() != status.bus))
    bus_ = Ref<VehicleController>(status.bus->getComponent<VehicleController>());
  if (VehicleController* vc = bus_.get())
    write(speedText_, speedShown_, static_cast<int>(std::lround(std::abs(vc->speed()) * 3.6f)));
  if (!route) return;

  int stopNumber = status.stopsDone + 1;
  if (status.stopsWanted) stopNumber = std::min(stopNumber, status.stopsWanted);
  if (stopText_ && (stopNumber != stopShown_ || status.stopsWanted != stopsShown_)) {
    stopShown_ = stopNumber;
    stopsShown_ = status.stopsWanted;
    stopText_->text = std::to_string(stopNumber);
    if (status.stopsWanted) stopText_->text += "/" + std::to_string(status.stopsWanted);
  }
  Cue cue = cueFor(status.zone ? status.zone->state : ZoneState::Closed, status.boarding);
  bool placing = false;
  if (cue == Cue::None && status.zone && status.bus && bus_) {
    cue = placeCue(*status.zone, status.bus->transform().position(),
                   status.bus->transform().forward(), bus_->speed());
    placing = cue != Cue::None;
  }
  if (cue == Cue::None && status.bus && status.outcome == RouteOutcome::Driving &&
      route->guide().facesAway(status.bus->transform()))
    cue = Cue::TurnBack;
  // Once the route has ended its guide stops; the distance stays as it last was. Beside a
  // cue to the box the way along the roads, in tens and 0 once past the stop's middle, says
  // little: the straight distance to the stop is shown to the metre (outside the box, never 0).
  if (placing)
    write(distanceText_, distanceShown_,
          static_cast<int>(std::lround(
              straightDistance(*status.zone, status.bus->transform().position()))));
  else if (status.outcome == RouteOutcome::Driving)
    write(distanceText_, distanceShown_, roundedDistance(route->guide().distanceToStop()));

  if (cue == cueShown_) return;
  cueShown_ = cue;
  show(slowDown, cue == Cue::SlowDown);
  show(turnTheBus, cue == Cue::TurnTheBus);
  show(hold, cue == Cue::Hold);
  show(boarding, cue == Cue::Boarding);
  show(pullForward, cue == Cue::PullForward);
  show(backUp, cue == Cue::BackUp);
  show(inLane, cue == Cue::InLane);
  show(turnBack, cue == Cue::TurnBack);
}

}  // namespace citybus
