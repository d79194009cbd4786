#pragma once
// A stop's zone: while the stop is the target it is open and its marker bobs; it damps the
// player's bus while the bus is inside, and when the bus stands inside the tolerance box,
// facing the right way and slower than the limit, brakes it to a standstill and reports the
// stop as reached.

#include <vector>

#include "mission/route_status.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class BusStopAreaScript : public Component {
 public:
  Vec2 tolarance;  // half-sizes of the tolerance box along world X (x) and world Z (y)
  float maxSpeed = 0;
  float areaFriction = 0;
  float tolaranceAreaFriction = 0;
  float angleDifferenceTolarance = 0;
  bool showArea = false;
  bool showOnEnter = false;
  float markerEffectHeight = 0;
  float markerEffectSpeed = 0;

  // Run-time state, never read from a scene file.
  std::vector<Ref<MeshRenderer>> mr;  // the zone's own renderers, shown while it is open
  bool disabled = true;
  bool closed = true;
  bool marketEnabled = false;  // the marker bobs while true
  float markerEffectDirection = 1;
  Vec3 markerCurrent;  // how far the marker has moved from its rest
  Ref<SceneObject> markerTransform;  // the child "BusStopMarker"
  bool converted = false;  // the bob turned at its height and has not come back yet

  void onCreate() override;
  void onFrame() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  void Activate();
  void Deactivate();
  void enableMarker();
  void disableMarker();
  void StopDetected(Collider& col, float fark_x, float fark_y, float fark_z);

  bool mrenabled() const;
  void mrenabled(bool on);

  // Where the player's bus stands against this zone, as its last physics step judged it.
  ZoneState state() const;

  static void describe(TypeBuilder<BusStopAreaScript>& t) {
    t.name("BusStopAreaScript");
    t.field("tolarance", &BusStopAreaScript::tolarance);
    t.field("maxSpeed", &BusStopAreaScript::maxSpeed);
    t.field("areaFriction", &BusStopAreaScript::areaFriction);
    t.field("tolaranceAreaFriction", &BusStopAreaScript::tolaranceAreaFriction);
    t.field("angleDifferenceTolarance", &BusStopAreaScript::angleDifferenceTolarance);
    t.field("showArea", &BusStopAreaScript::showArea);
    t.field("showOnEnter", &BusStopAreaScript::showOnEnter);
    t.field("markerEffectHeight", &BusStopAreaScript::markerEffectHeight);
    t.field("markerEffectSpeed", &BusStopAreaScript::markerEffectSpeed);
    t.op("Activate", &BusStopAreaScript::Activate);
    t.op("Deactivate", &BusStopAreaScript::Deactivate);
  }

 private:
  // What the last stay step found; Outside once the bus has left.
  ZoneState staying_ = ZoneState::Outside;
};

}  // namespace citybus
