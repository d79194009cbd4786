#pragma once
// The windowed tests' set-up: the real content in a scratch folder of its own, and the game in
// a small window under the virtual display, with a fixed frame time and an input script as the
// player's input; and real clicks and keys through X (xdotool), as a player gives them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/input_script.h"
#include "frontend/virtual_display.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "support/content_dir.h"
#include "support/game_engine.h"

class GameWindow : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 360;
  static constexpr float kFrame = 0.05f;

  void SetUp() override { content.copyFrom(CITYBUS_CONTENT_DIR); }

  // The input that takes a first run's menu, loaded straight, past its first-run screen and the
  // daily reward to the main screen (frames 2 and 3); a test's own steps follow it.
  inline static const std::string kToTheMainScreen =
      "2 click FirstRun/FirstScreen/Start\n3 click Canvas/DailyReward/Close\n";

  // A window on `engine` with `script` as the player's input (none when empty), ending after
  // `frames` frames (0: when the test stops it); null, with the test failed, when it does not
  // open.
  std::unique_ptr<citybus::FrontEnd> open(citybus::Engine& on, const std::string& script = "",
                                          long frames = 0) {
    citybus::FrontEndOptions o;
    o.frames = frames;
    o.window.width = kWidth;
    o.window.height = kHeight;
    o.window.vsync = false;
    o.fixedFrameTime = kFrame;
    if (!script.empty()) {
      content.write("input.txt", script);
      std::vector<std::string> errors;
      o.script = citybus::readInputScript(content.path("input.txt"), errors);
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    auto window = std::make_unique<citybus::FrontEnd>(on, o);
    if (auto why = window->open()) {
      ADD_FAILURE() << *why;
      return nullptr;
    }
    VirtualDisplay::keepGraphicsDriverLoaded();
    return window;
  }

  // The game from its start-up scene in a window of its own (`engine`, `front`); `prepare`
  // sets the engine up before the window opens.
  bool start(const std::string& script,
             const std::function<void(citybus::Engine&)>& prepare = nullptr) {
    engine = gameEngineOn(content.path());
    if (prepare) prepare(*engine);
    front = open(*engine, script);
    return front && engine->scenes().loadNow(engine->scenes().nameAt(0));
  }

  // Runs frames until `done` holds, for at most `seconds` of game time; whether it held.
  bool runUntil(const std::function<bool()>& done, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      if (done()) return true;
      front->frame();
    }
    return done();
  }
  void runFor(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) front->frame();
  }
  // The picture of the next frame.
  std::shared_ptr<citybus::Texture> shot() {
    front->captureNextFrame();
    front->frame();
    return front->captured();
  }

  static bool haveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }
  // A real click of the mouse at the middle of `r`, through the window's own events.
  static void click(const citybus::ScreenRect& r) {
    char command[200];
    std::snprintf(command, sizeof command,
                  "xdotool search --sync --name '^citybus$' mousemove --window %%1 %d %d click 1",
                  static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    ASSERT_EQ(std::system(command), 0) << command;
  }
  // Real keys on the window, given the focus first: `keys` as xdotool takes them ("key Escape",
  // "keydown w").
  static void press(const std::string& keys) {
    const std::string command =
        "xdotool search --sync --name '^citybus$' windowfocus --sync %1 " + keys;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  ContentDir content;
  std::unique_ptr<citybus::Engine> engine;
  std::unique_ptr<citybus::FrontEnd> front;
};
