/*
 * Plays one session from the menu through mission 1 to mission 2 and back. The choice of mission
 * travels between scenes in the store, while gold and opened levels are kept in the profile. Each
 * step starts from the state the last one left, so the fatal assertions stop the test before a
 * missing route, bus or area is used.
 */
#include "flow.h"
#include "mission/bus_stop_area_script.h"
#include "mission/bus_stop_script.h"
#include "mission/game_over_menu_controller.h"
#include "mission/start_point_script.h"
#include "platform/ui.h"

using namespace citybus;

namespace {

class Journey : public flow::Flow {};

// From the menu into mission 1, through its stops to the win, on to mission 2 and back.
TEST_F(Journey, MenuToMissionOneToMissionTwoAndBackToTheMenu) {
  open("0-Menu");
  // Gold is compared as a difference, so the win must add exactly 250 whatever the profile starts
  // with.
  const int gold = profile().Gold();
  component<Button>("Canvas/Mission1").click();
  EXPECT_NE(engine.world().find("Canvas/LoadingPanel"), nullptr);

  ASSERT_TRUE(arriveAt("SEHIR GUNDUZ"));
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "1");
  engine.runFor(1.1f);
  ASSERT_TRUE(StartPointScript::sp());
  StartPointScript& route = *StartPointScript::sp();
  EXPECT_EQ(&route.object(), engine.world().find("Selector/1"));
  ASSERT_TRUE(route.bus);

  for (const Ref<SceneObject>& stopObject : route.busStops) {
    auto* stop = stopObject->getComponent<BusStopScript>();
    ASSERT_TRUE(stop->area);
    // Reports the stop's own area as reached, so no bus has to be driven there; stops are served
    // in route order.
    stop->StopDetected(*stop->area);
    engine.runFor(1);
  }
  EXPECT_NE(engine.world().find("Interface/Canvas/WinPanel"), nullptr);
  // The win halts game time, and mission 2 must find it running again.
  EXPECT_EQ(engine.clock().timeScale(), 0.0f);
  EXPECT_EQ(profile().Gold(), gold + 250);
  EXPECT_TRUE(profile().CheckLevel("2"));

  component<Button>("Interface/Canvas/WinPanel/Next").click();
  EXPECT_NE(engine.world().find("Interface/Canvas/LoadingPanel"), nullptr);
  ASSERT_TRUE(arriveAt("SEHIR KARLI"));
  EXPECT_EQ(store().getString("LoadingLevel"), "2");
  engine.runFrames(2);  // the selector starts, then the route controller it switched on
  ASSERT_TRUE(StartPointScript::sp());
  EXPECT_EQ(&StartPointScript::sp()->object(), engine.world().find("Selector/2"));
  EXPECT_EQ(engine.clock().timeScale(), 1.0f);

  GameOverMenuController::instance()->MainMenu();
  EXPECT_TRUE(arriveAt("0-Menu"));
}

}  // namespace
