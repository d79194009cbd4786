// `citybus play` as a program: the autopilot's demonstration in the window, and a machine
// without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "frontend/virtual_display.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "profile/database.h"
#include "support/citybus_process.h"
#include "support/temp_dir.h"

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class EnvVar {
 public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = std::getenv(name)) old_ = was;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

bool missionOpen(const std::string& dataDir, const char* mission) {
  citybus::EngineOptions o;
  o.dataDir = dataDir;
  citybus::Engine engine(o);
  citybus::registerGameTypes(engine.types());
  return citybus::Database::Instance().CheckLevel(mission);
}

TEST(PlayCommand, TheAutopilotWinsMissionOneInTheWindowAndTheStoreKeepsIt) {
  REQUIRE_VIRTUAL_DISPLAY();
  TempDir scratch;
  // The graphics driver's own allocations at exit are not the game's; the game's are checked
  // by the in-process window tests.
  EnvVar leaks("ASAN_OPTIONS", "detect_leaks=0");
  Outcome run = runCitybus(scratch.path(), {"--data-dir", scratch.path("data"), "play",
                                            "--mission", "1", "--autopilot", "--size", "320x180",
                                            "--no-vsync", "--frame-time", "0.1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "won\n");
  EXPECT_TRUE(missionOpen(scratch.path("data"), "2"));
}

TEST(PlayCommand, WithoutADisplayItSaysSoInOneLine) {
  TempDir scratch;
  EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      driver("SDL_VIDEODRIVER", std::nullopt);
  Outcome run = runCitybus(scratch.path(), {"--data-dir", scratch.path("data"), "play"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("citybus play: no display"), std::string::npos) << run.err;
  EXPECT_FALSE(missionOpen(scratch.path("data"), "2"));
}

// What `make play` runs: without a display the autopilot plays the newest open mission.
TEST(PlayCommand, WithoutADisplayTheHeadlessFallbackWinsTheMission) {
  TempDir scratch;
  EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      driver("SDL_VIDEODRIVER", std::nullopt);
  Outcome run = runCitybus(scratch.path(),
                           {"--data-dir", scratch.path("data"), "play", "--headless-fallback"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("citybus play: no display"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("mission 1: won"), std::string::npos) << run.out;
  EXPECT_TRUE(missionOpen(scratch.path("data"), "2"));
}

}  // namespace
