#pragma once
// Plays a mission, a free map or free mode the way a player would: from the menu scene, pressing
// its buttons, through the loading screen into the city, with the autopilot at the wheel, until
// the mission is won or lost, the free map's stops are reached, or free mode's time is up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace citybus {

class Engine;
class SceneObject;

struct PlayRequest {
  enum class Kind { Mission, FreeMap, FreeMode };
  Kind kind = Kind::Mission;
  int number = 1;        // mission or free map, counted from 1
  int stops = 10;        // free map: how many stops make the run
  float seconds = 60;    // free mode: how long to drive
  bool unlock = false;   // open (and for a free map buy) the choice first, as play would have
};

struct PlayProgress {
  int stops = 0;
  int stopsWanted = 0;
  float timeLeft = 0;
  float speed = 0;
  double gameTime = 0;
};

struct PlayResult {
  std::string name;    // "mission 7", "free map 2", "free mode"
  std::string result;  // "won", "lost", "reached", "drove", "stuck"
  bool success = false;
  int stops = 0;
  int stopsWanted = 0;
  float timeLimit = 0;
  float timeLeft = 0;
  int goldBefore = 0;
  int goldAfter = 0;
  double gameSeconds = 0;  // of driving, from the route's start
  float distance = 0;      // driven in that time, units
};

// "mission 7", "free map 2", "free mode".
std::string displayName(const PlayRequest& request);

class Playthrough {
 public:
  static constexpr float kFrameTime = 0.02f;

  explicit Playthrough(Engine& engine) : engine_(engine) {}

  // Checks that the choice can be played on this profile, opening it first when the request
  // asks to; otherwise a message that says what is locked.
  std::optional<std::string> prepare(const PlayRequest& request);
  // Reaches the city (run's first half), then drives it (the second).
  PlayResult run(const PlayRequest& request,
                 const std::function<void(const PlayProgress&)>& progress = {});
  // Loads the menu scene and opens the choice through its buttons, as a player would; the
  // city follows through the loading screen. False, logged, when a button or screen is missing.
  bool open(const PlayRequest& request);
  // Puts the autopilot at the wheel of whatever bus the scenes bring, across scene loads.
  SceneObject& addDriver();

 private:
  // From the menu scene through its buttons, the level opener and the loading screen into the
  // city, until its route has started (free mode: until the city is there). Whether it
  // arrived; the gold before is taken once the menu has done its part.
  bool reachCity(const PlayRequest& request, PlayResult& out);
  // Lets the autopilot drive until the run ends, filling in `out`.
  void drive(const PlayRequest& request, const std::function<void(const PlayProgress&)>& progress,
             PlayResult& out);
  // Presses the menu's buttons by name as a player would: past the first-run screen, the main
  // screen's play button, the page that holds the choice and its button, buying a free map on
  // the buying screen when it is offered. False, with the missing button or screen in the log.
  bool openThroughMenu(const PlayRequest& request);
  // Presses a showing button and runs the frame; false when there is none at `path`.
  bool press(std::string_view path);

  Engine& engine_;
};

}  // namespace citybus
