// Driving a mission in the window by the keys a player presses (real X key events, frame by
// frame at the fixed frame time, so that a run does not depend on the machine's speed).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "frontend/game_window.h"
#include "mission/route_status.h"
#include "platform/scene.h"
#include "platform/vehicle.h"

using namespace citybus;

namespace {

class MissionKeys : public GameWindow {
 protected:
  void TearDown() override {
    if (front) hold({});
  }

  // Mission 1 opened through the menu's buttons, until its first stop is asked for; the
  // window has the keyboard's focus.
  bool startMissionOne() {
    engine = gameEngineOn(content.path());
    front = open(*engine, kToTheMainScreen + "4 click Canvas/MainScreen/Missions\n"
                                             "5 click Canvas/LevelMenu/Missions/1\n");
    if (!front || !engine->scenes().loadNow("0-Menu")) return false;
    CurrentRoute& routes = CurrentRoute::of(*engine);
    if (!runUntil([&] { return routes.status() && routes.status()->zone; }, 60)) return false;
    press("");
    return true;
  }

  SceneObject& bus() { return *CurrentRoute::of(*engine).status()->bus; }
  float speed() { return bus().getComponent<VehicleController>()->speed(); }

  // Holds exactly `keys` from now on (xdotool's names), pressing and letting go through X.
  void hold(const std::set<std::string>& keys) {
    std::string command;
    for (const std::string& k : held_)
      if (!keys.count(k)) command += " keyup " + k;
    for (const std::string& k : keys)
      if (!held_.count(k)) command += " keydown " + k;
    held_ = keys;
    if (!command.empty()) press(command);
  }

  std::set<std::string> held_;
};

// Up pressed while the bus still rolls backwards brakes it and then drives forward, held, as a
// driver means it; it used to hold the bus at a standstill until up was let go and pressed again.
TEST_F(MissionKeys, UpHeldAfterReversingDrivesForwardOnceTheBusStands) {
  REQUIRE_VIRTUAL_DISPLAY();
  if (!haveXdotool()) GTEST_SKIP() << "xdotool is missing (package xdotool)";
  ASSERT_TRUE(startMissionOne());
  hold({"s"});
  runFor(2.5f);
  ASSERT_LT(speed(), -1.5f) << "S at a standstill does not reverse";
  hold({"w"});
  ASSERT_TRUE(runUntil([&] { return speed() > -0.1f; }, 3)) << "up does not stop the reversing bus";
  const Vec3 turned = bus().transform().position();
  runFor(2);
  EXPECT_GT(speed(), 1.5f) << "up held does not drive forward once the bus stands";
  EXPECT_GT(dot(bus().transform().position() - turned, bus().transform().forward()), 1.5f);
  EXPECT_FALSE(front->failed());
}

}  // namespace
