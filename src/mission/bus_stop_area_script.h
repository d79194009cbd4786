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
  std::vector<Ref<MeshRenderer>> mr;
  bool disabled = true;
  bool closed = true;
  bool marketEnabled = false;
  float markerEffectDirection = 1;
  float markerEffectHeight = 0;
  float markerEffectSpeed = 0;
  Vec3 markerCurrent;
  Ref<SceneObject> markerTransform;
  bool converted = false;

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

  static void describe(TypeBuilder<BusStopAreaScript>& t);

 private:
  // What the last stay step found; Outside once the bus has left.
  ZoneState staying_ = ZoneState::Outside;
};

}  // namespace citybus
