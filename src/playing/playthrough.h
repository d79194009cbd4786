#pragma once
// Plays a mission, a free map or free mode the way a player would: from the menu scene, pressing
// its buttons, through the loading screen into the city, with the autopilot at the wheel, until
// the mission is won or lost, the free map's stops are reached, or free mode's time is up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "playing/menu_buttons.h"

namespace citybus {

class Engine;
class SceneObject;
struct RouteStatus;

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
  // What kept the run from its end, or what it changed from being kept.
  enum class Fault {
    None,
    Locked,   // the choice is not open on the profile
    Content,  // the content is missing or broken: a scene, a template, the menu's buttons, the bus
    Store,    // the profile's store could not be written
  };

  std::string name;    // "mission 7", "free map 2", "free mode"
  // "won", "lost", "reached", "drove"; "stuck" (still going well past its time), "failed"
  // (never got to drive), "locked" or "refused" (not played)
  std::string result;
  bool success = false;  // won, reached or drove, whether or not the store kept it
  Fault fault = Fault::None;
  // Why the run did not finish, or why its progress was not kept (both, "; " between them);
  // empty when it did both. One line.
  std::string reason;
  int stops = 0;
  int stopsWanted = 0;
  float timeLimit = 0;
  float timeLeft = 0;
  // What the profile holds as the drive starts (after anything the menu bought) and at the
  // end; a run that never reached the city holds the same gold at both. None when the profile
  // was never opened.
  std::optional<int> goldBefore;
  std::optional<int> goldAfter;
  double gameSeconds = 0;  // of driving, from the route's start
  float distance = 0;      // driven in that time, units
};

// "mission 7", "free map 2", "free mode".
std::string displayName(const PlayRequest& request);

// The result of a run that was not played: "locked" for a locked choice, "failed" for missing
// content, "refused" for a store that cannot be written.
PlayResult refused(const PlayRequest& request, PlayResult::Fault fault, std::string reason);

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
  // Starts the game at the build list's first scene, which leads to the menu (where the ad
  // orchestrator comes from), and opens the choice through the menu's buttons, as a player
  // would; the city follows through the loading screen. False, logged, when a scene does not
  // load or a button or screen is missing.
  bool open(const PlayRequest& request);
  // Puts the autopilot at the wheel of whatever bus the scenes bring, across scene loads.
  SceneObject& addDriver();

 private:
  // The start-up scene, past its consent screen as a player gets past it (accepting), until
  // it has led to the menu (the menu at once when it comes first).
  bool reachMenu();
  // From the menu scene through its buttons, the level opener and the loading screen into the
  // city, until its route has started (free mode: until the city is there). Whether it
  // arrived; the gold before is taken once the menu has done its part.
  bool reachCity(const PlayRequest& request, PlayResult& out);
  // Whether the route's run has ended (won, lost, its stops reached, stalled or gone), with the
  // stops and time left of this frame's status in `out`.
  bool routeEnded(const PlayRequest& request, const std::optional<RouteStatus>& route,
                  PlayResult& out);
  // Lets the autopilot drive until the run ends, filling in `out`; a scene without a bus fails
  // the run.
  void drive(const PlayRequest& request, const std::function<void(const PlayProgress&)>& progress,
             PlayResult& out);
  // Presses the menu's buttons as a player would, each found by what it is bound to
  // (menu_buttons.h): past the first-run screen and the cross-promotion window, the main
  // screen's missions button, the page that holds the choice and its button, buying a free map
  // on the buying screen when it is offered. False, with the missing button kept as the menu's
  // problem.
  bool openThroughMenu(const PlayRequest& request);
  // Presses the shown button bound to `binding` and runs the frame; false when none is shown.
  bool press(const ButtonBinding& binding);
  // Waits (a few seconds of game time) for a button bound to `binding` to show.
  bool waitFor(const ButtonBinding& binding);
  // Keeps the first thing the menu did not offer, and logs it.
  bool menuProblem(std::string problem);
  // The run's first fault: the first content failure the engine met, else the menu's first
  // problem; none when the run met neither.
  std::optional<std::string> firstFault() const;
  // Ends `out` as failed for want of content: its reason is the run's first fault, else
  // `otherwise`.
  void fail(PlayResult& out, std::string_view otherwise);
  // Whether the store kept what the run changed; when not, says so in `out`.
  void checkSaved(PlayResult& out);

  Engine& engine_;
  std::optional<std::string> menuProblem_;
};

}  // namespace citybus
