// `citybus play` as a program: the autopilot's demonstration in the window, and a machine
// without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

// Without --verbose the sound libraries keep their own lines to themselves; with no device
// the game's one warning says so.
TEST(PlayCommand, TheSoundLibrariesPrintNothingOfTheirOwnUnlessVerbose) {
  REQUIRE_VIRTUAL_DISPLAY();
  TempDir scratch;
  EnvVar leaks("ASAN_OPTIONS", "detect_leaks=0");
  EnvVar driver("ALSOFT_DRIVERS", "alsa"), level("ALSOFT_LOGLEVEL", std::nullopt);
  Outcome run = runCitybus(scratch.path(), {"--data-dir", scratch.path("data"), "play",
                                            "--frames", "3", "--size", "320x180", "--no-vsync"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("AL lib"), std::string::npos) << run.err;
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

// A scene is named from the build list, before any window opens.
TEST(PlayCommand, OpensTheCarKitDemoByNameAndRefusesAnUnknownScene) {
  REQUIRE_VIRTUAL_DISPLAY();
  TempDir scratch;
  EnvVar leaks("ASAN_OPTIONS", "detect_leaks=0");
  Outcome run = runCitybus(scratch.path(), {"--data-dir", scratch.path("data"), "play", "--scene",
                                            "CarKit Demo", "--size", "320x180", "--no-vsync",
                                            "--frames", "20", "--frame-time", "0.05"});
  EXPECT_EQ(run.status, 0) << run.err;
  run = runCitybus(scratch.path(), {"--data-dir", scratch.path("data"), "play", "--scene",
                                    "Car Kit", "--frames", "1"});
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(run.err.find("--scene \"Car Kit\" is not a scene of the build list"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\"CarKit Demo\""), std::string::npos) << run.err;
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

// Checked before any window opens, as autoplay's are, on a machine with a display or none.
TEST(PlayCommand, ItsNumbersAreCheckedAsAutoplaysAreAndAWrongOneIsAUsageError) {
  TempDir scratch;
  EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt),
      driver("SDL_VIDEODRIVER", std::nullopt);
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{"--mission", "0"}, "--mission must be 1 to 30, not \"0\""},
      {{"--mission", "31"}, "--mission must be 1 to 30, not \"31\""},
      {{"--mission", "-1"}, "--mission must be 1 to 30, not \"-1\""},
      {{"--free-map", "0"}, "--free-map must be 1 to 3, not \"0\""},
      {{"--free-map", "9"}, "--free-map must be 1 to 3, not \"9\""},
      {{"--frame-time", "nan"}, "--frame-time must be a number of seconds above 0 and at most 0.1"},
      {{"--frame-time", "0.5"}, "not \"0.5\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = {"--data-dir", scratch.path("data"), "play"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = runCitybus(scratch.path(), args);
    EXPECT_EQ(run.status, 64) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no display"), std::string::npos) << run.err;
  }
}

}  // namespace
