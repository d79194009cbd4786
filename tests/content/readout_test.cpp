// The driving read-out and the map of a real mission, with the autopilot at the wheel: the
// numbers follow the bus and the route, and the cues show as the zone holds the bus and the
// passengers board.

#include <cmath>

#include "autopilot/autopilot.h"
#include "content/content.h"
#include "mission/driving_readout.h"
#include "mission/route_map.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace content {
namespace {

// Compares the texts, cues and map marks of mission 1's Hud with figures taken from the route, its
// guide and the bus. One test freezes the drive with a loss; the other lets an autopilot make the
// first stop and watches the Hud on the way. The engine must run a frame after a change before the
// Hud is read again.
class Readout : public Content {
 protected:
  // A missing element yields a message with its path, so a failed comparison names what was not
  // found instead of crashing.
  std::string shown(const std::string& path) {
    SceneObject* o = engine.world().find(hud_ + path);
    Text* t = o ? o->getComponent<Text>() : nullptr;
    return t ? t->text : "(no text at " + hud_ + path + ")";
  }
  // Asks for the whole hierarchy, so a cue under a hidden parent does not count as showing; nor
  // does a missing one.
  bool showing(const std::string& path) {
    SceneObject* o = engine.world().find(hud_ + path);
    return o && o->activeInHierarchy();
  }
  std::string hud_ = "Selector/1/Hud/";
};

TEST_F(Readout, KeepsTheDistanceToTheStopUnderTheLosePanel) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  engine.runFrame();
  const std::string before = shown("Route/Distance");
  // Starting from "0" would let a read-out reset to zero by the loss pass the comparison below.
  ASSERT_NE(before, "0");
  route.Lose();
  engine.runFrame();
  EXPECT_EQ(shown("Route/Distance"), before);
}

TEST_F(Readout, FollowsTheBusAndTheRouteAndCuesTheStop) {
  StartPointScript& route = play("1", "SEHIR GUNDUZ");
  EXPECT_EQ(shown("Route/Stop"), "1/3");
  EXPECT_EQ(shown("Speedometer/Speed"), "0");
  float along = route.guide().distanceToStop();
  // Rounded to the nearest ten: 347 gives 34.7, then 35, shown as "350"; 344 gives "340".
  EXPECT_EQ(shown("Route/Distance"), std::to_string(static_cast<int>(std::lround(along / 10)) * 10));
  for (const char* cue : {"SlowDown", "TurnTheBus", "Hold", "Boarding"}) EXPECT_FALSE(showing(cue)) << cue;

  SceneObject& driver = engine.world().create("Autopilot");
  driver.addComponent<Autopilot>();
  auto* vc = route.bus->getComponent<VehicleController>();
  bool sawSpeed = false, sawHold = false, sawBoarding = false;
  ASSERT_TRUE(engine.runUntil([&] {
    // These flags latch, because each cue or match may last only some frames of the drive. The
    // factor turns m/s into km/h, so 10 shows as "36", and reversing shows no minus sign.
    sawSpeed = sawSpeed || shown("Speedometer/Speed") ==
                               std::to_string(static_cast<int>(std::lround(std::abs(vc->speed()) * 3.6f)));
    sawHold = sawHold || showing("Hold");
    // The stop counter already names the next stop while passengers board. EXPECT is needed here,
    // since ASSERT returns no value and this lambda must return a bool.
    if (showing("Boarding")) {
      sawBoarding = true;
      EXPECT_FALSE(showing("Hold"));
      EXPECT_EQ(shown("Route/Stop"), "2/3");
    }
    // A stop can count as done while boarding still runs, so both conditions are needed to see the
    // end of it.
    return route.status().stopsDone == 1 && !route.status().boarding;
  }, 120)) << "the first stop was not made";
  EXPECT_TRUE(sawSpeed);
  EXPECT_TRUE(sawHold) << "no hold cue while the zone held the bus";
  EXPECT_TRUE(sawBoarding);
  engine.runFrame();
  EXPECT_FALSE(showing("Boarding")) << "the cue stays after boarding";

  // The map's marks: the bus and the stop, and the way between them, inside the map.
  auto* map = engine.world().find(hud_ + "Map")->getComponent<RouteMap>();
  ASSERT_NE(map, nullptr);
  int ways = 0;
  for (size_t i = 0; i < map->object().childCount(); ++i) {
    SceneObject& mark = map->object().child(i);
    if (!mark.activeSelf()) continue;
    auto* r = mark.getComponent<RectLayout>();
    ASSERT_NE(r, nullptr);
    // Anchors are fractions of the map's size, 0 to 1; the 0.05 of slack lets a mark overhang the
    // edge slightly.
    for (float v : {r->anchorMin.x, r->anchorMin.y, r->anchorMax.x, r->anchorMax.y}) {
      EXPECT_GT(v, -0.05f) << mark.name();
      EXPECT_LT(v, 1.05f) << mark.name();
    }
    if (mark.name() == "Way") ++ways;
  }
  EXPECT_GT(ways, 3);
  Vec2 bus = map->onMap(route.bus->transform().position());
  auto* busMark = map->object().findChild("Bus")->getComponent<RectLayout>();
  // The mark's centre is the middle of its anchors: 0.48 and 0.52 give 0.50, compared with the
  // bus's own place on the map.
  EXPECT_NEAR((busMark->anchorMin.x + busMark->anchorMax.x) / 2, bus.x, 0.02f);
  EXPECT_NEAR((busMark->anchorMin.y + busMark->anchorMax.y) / 2, bus.y, 0.02f);
}

}  // namespace
}  // namespace content
