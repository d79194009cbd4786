#pragma once
// The driving read-out of a city's interface: the bus's speed in km/h, the stop the route asks
// for ("1/3", or how many so far on a free map), the distance to it along the roads, and a cue
// at the stop, taken from the zone's own judgement of the bus, or, for a bus that has all but
// stopped near the zone outside its box, which way the box lies; while that cue shows, the
// distance is the straight one to the stop, in whole metres. The labels beside the numbers and the
// cues are texts of their own, which the language table translates; the read-out writes only
// the numbers, and shows one cue at a time. Away from the stop, a bus that faces away from its
// way is told to turn back. In free mode, which has no route, it shows the
// speed alone, of the bus the level selector spawned.

#include "mission/route_status.h"
#include "platform/scene.h"

namespace citybus {

class LevelSelector;
class StartPointScript;
class Text;
class VehicleController;

class DrivingReadout : public Component {
 public:
  Ref<SceneObject> startPoint;
  // Without a start point: the level selector whose free-mode bus it follows.
  Ref<SceneObject> selector;
  // The numbers it writes.
  Ref<SceneObject> speed;
  Ref<SceneObject> stop;
  Ref<SceneObject> distance;
  // The cues it shows, one at a time.
  Ref<SceneObject> slowDown;
  Ref<SceneObject> turnTheBus;
  Ref<SceneObject> hold;
  Ref<SceneObject> boarding;
  Ref<SceneObject> pullForward;
  Ref<SceneObject> backUp;
  Ref<SceneObject> inLane;
  Ref<SceneObject> turnBack;

  enum class Cue { None, SlowDown, TurnTheBus, Hold, Boarding, PullForward, BackUp, InLane, TurnBack };
  // What the zone's state asks of the driver: nothing outside the zone or short of its box,
  // slow down when too fast, turn the bus when facing the wrong way, hold while the zone
  // brings it to a standstill, and boarding once it has.
  static Cue cueFor(ZoneState zone, bool boarding);
  // Where a bus near an open zone but outside its box should go once it has all but stopped
  // (slower than the zone's limit, within `kNear` metres of the box's middle, facing along the
  // road within some 45 degrees): forward or back when the box lies ahead or behind along the
  // road, into the stop's lane when the bus stands beside it; none otherwise, the cue of its
  // state standing.
  static constexpr float kNear = 20;
  static constexpr float kAlongTheRoad = 0.7f;  // the cosine of the bus's angle to the road
  static Cue placeCue(const StopZone& zone, Vec3 bus, Vec3 busForward, float speed);

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<DrivingReadout>& t) {
    t.name("DrivingReadout");
    t.field("startPoint", &DrivingReadout::startPoint);
    t.field("selector", &DrivingReadout::selector);
    t.field("speed", &DrivingReadout::speed);
    t.field("stop", &DrivingReadout::stop);
    t.field("distance", &DrivingReadout::distance);
    t.field("slowDown", &DrivingReadout::slowDown);
    t.field("turnTheBus", &DrivingReadout::turnTheBus);
    t.field("hold", &DrivingReadout::hold);
    t.field("boarding", &DrivingReadout::boarding);
    t.field("pullForward", &DrivingReadout::pullForward);
    t.field("backUp", &DrivingReadout::backUp);
    t.field("inLane", &DrivingReadout::inLane);
    t.field("turnBack", &DrivingReadout::turnBack);
  }

 private:
  // Writes a number only when it changes, so that no text is made each frame.
  static void write(Text* text, int& shown, int value, const char* suffix = "");

  // Run-time state, never read from a scene file.
  Ref<StartPointScript> route_;
  Ref<LevelSelector> selector_;
  Ref<VehicleController> bus_;
  Text* speedText_ = nullptr;
  Text* stopText_ = nullptr;
  Text* distanceText_ = nullptr;
  int speedShown_ = -1, stopShown_ = -1, stopsShown_ = -1, distanceShown_ = -1;
  Cue cueShown_ = Cue::Boarding;
};

}  // namespace citybus
