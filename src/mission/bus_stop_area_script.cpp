/*
 * Runs a stop's zone as a small state machine driven by the physics trigger. Activate opens it;
 * each stay step slows the player's bus, then tests place, heading and speed in that order and
 * stores the first failure as the state. A bus that passes them all is braked until it can be
 * stopped dead and reported to the stop above. After that `disabled` silences the stay steps until
 * the bus leaves, and `closed` shuts out the exit as well.
 */
#include "mission/bus_stop_area_script.h"

#include <cmath>

#include "mission/bus_stop_script.h"
#include "platform/engine.h"

namespace citybus {

void BusStopAreaScript::onCreate() {
  markerTransform = Ref<SceneObject>(object().findChild("BusStopMarker"));
  mr.clear();
  for (MeshRenderer* r : object().getComponentsInChildren<MeshRenderer>())
    mr.emplace_back(r);
  disabled = true;
  closed = true;
  disableMarker();
  mrenabled(false);
}

ZoneState BusStopAreaScript::state() const {
  // Tested first because Deactivate sets both flags; `disabled` alone means that the bus was
  // stopped here and has not left.
  if (closed) return ZoneState::Closed;
  if (disabled) return ZoneState::Done;
  return staying_;
}

bool BusStopAreaScript::mrenabled() const { return !mr.empty() && mr[0] && mr[0]->enabled(); }

void BusStopAreaScript::mrenabled(bool on) {
  for (const auto& r : mr)
    if (r) r->setEnabled(on);
}

void BusStopAreaScript::Activate() {
  staying_ = ZoneState::Outside;
  disabled = false;
  closed = false;
  enableMarker();
  mrenabled(showArea);
}

void BusStopAreaScript::Deactivate() {
  disabled = true;
  closed = true;
  disableMarker();
  mrenabled(false);
}

void BusStopAreaScript::enableMarker() {
  markerCurrent = Vec3{};
  marketEnabled = true;
  if (markerTransform) markerTransform->setActive(true);
}

void BusStopAreaScript::disableMarker() {
  if (!marketEnabled) return;
  marketEnabled = false;
  if (markerTransform) {
    // Takes back the whole drift, so that the next bob, which counts from zero again, starts from
    // the same rest.
    markerTransform->transform().translate(-markerCurrent);
    markerTransform->setActive(false);
  }
}

void BusStopAreaScript::onFrame() {
  if (!marketEnabled) return;
  Vec3 step = Vec3::up() * (clock().deltaTime() * markerEffectDirection * markerEffectSpeed);
  markerCurrent += step;
  if (markerTransform) markerTransform->transform().translate(step);
  if (markerCurrent.length() > markerEffectHeight) {
    // The length has no sign, so the marker turns both above and below its rest. The flag allows
    // one turn for each overshoot: if the step back is shorter and leaves the marker still beyond
    // the height, a second turn would send it further away.
    if (!converted) {
      converted = true;
      markerEffectDirection = -markerEffectDirection;
    }
  } else {
    converted = false;
  }
}

void BusStopAreaScript::onTriggerStay(Collider& other) {
  if (disabled || !other.object().compareTag("Player")) return;
  disableMarker();
  Vec3 d = other.object().transform().position() - transform().position();
  RigidBody* body = other.attachedRigidBody();
  if (!body) return;
  // Applied at every step and to all axes alike: with a friction of 0.25, a speed of 10 becomes 8,
  // and 8 becomes 6.4.
  Vec3 v = body->velocity() / (1 + areaFriction);
  body->setVelocity(v);

  if (!(std::abs(d.x) < tolarance.x && std::abs(d.z) < tolarance.y)) {
    staying_ = ZoneState::Inside;
    mrenabled(showOnEnter);
    return;
  }
  mrenabled(false);

  // The bus fits when its yaw is 90 degrees more than the zone's. With a zone at 0 and a tolerance
  // of 20, a bus at 100 gives 10 and passes the first half of the test; one at 80 gives 350 and
  // passes the second.
  float a = wrapDegrees(body->transform().rotation().yaw() - transform().rotation().yaw() - 90);
  if (!(a < angleDifferenceTolarance || a > 360 - angleDifferenceTolarance)) {
    staying_ = ZoneState::WrongWay;
    return;
  }

  float s = v.length();
  if (!(s < maxSpeed)) {
    staying_ = ZoneState::TooFast;
    return;
  }
  staying_ = ZoneState::Holding;
  body->setVelocity(v / (1 + tolaranceAreaFriction));
  if (static_cast<double>(s) >= 0.001) return;

  body->setVelocity(Vec3{});
  // Set before the report, so the zone already reads as done while the stop handles it.
  disabled = true;
  StopDetected(other, d.x, d.y, d.z);
}

void BusStopAreaScript::onTriggerExit(Collider& other) {
  // Tests `closed` rather than `disabled`: a zone that is done but still open is armed again as
  // the bus leaves, a deactivated one stays shut.
  if (!other.object().compareTag("Player") || closed) return;
  staying_ = ZoneState::Outside;
  disabled = false;
  enableMarker();
  mrenabled(showArea);
}

void BusStopAreaScript::StopDetected(Collider&, float, float, float) {
  if (auto* stop = object().getComponentInParent<BusStopScript>(true)) stop->StopDetected(*this);
}

}  // namespace citybus
