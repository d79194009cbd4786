/*
 * Plays one request from start-up scene to saved profile by stepping the engine's frames itself.
 * prepare checks the request against the profile and should come first, since run does not look at
 * locks. run then reaches the city through the menu, drives, saves and checks the save, passing
 * one PlayResult by reference so that each stage fills in its part. A menu step that goes wrong
 * returns false up the chain and leaves its text in menuProblem_, which firstFault reads later.
 * Buttons and the route's status are looked up afresh, because scene loads replace the objects
 * behind them.
 */
#include "playing/playthrough.h"

#include <algorithm>

#include "autopilot/autopilot.h"
#include "catalogue/game_configs.h"
#include "mission/route_status.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "profile/database.h"

namespace citybus {

namespace {
// Game seconds allowed for the city scene to arrive and its route to start.
constexpr float kArrival = 30;
// Game seconds allowed for a menu screen to show once asked for.
constexpr float kMenuWait = 5;
// Beyond its time limit a route that neither won nor lost has stalled.
constexpr float kStallMargin = 60;
// Game seconds between two progress reports, so the reporting rate does not depend on how fast the
// machine runs.
constexpr double kProgressEvery = 0.5;
// Game seconds a city may take to put its bus there once the route has started.
constexpr float kBusWait = 1;

// Appends rather than replaces, so a run that failed and was then not saved carries both reasons,
// with "; " between them.
void addReason(PlayResult& out, const std::string& reason) {
  out.reason += (out.reason.empty() ? "" : "; ") + reason;
}

}  // namespace

// Only the name, result, fault and reason are set; success stays false and both gold fields stay
// empty.
PlayResult refused(const PlayRequest& request, PlayResult::Fault fault, std::string reason) {
  PlayResult r;
  r.name = displayName(request);
  r.result = fault == PlayResult::Fault::Locked    ? "locked"
             : fault == PlayResult::Fault::Content ? "failed"
                                                    : "refused";
  r.fault = fault;
  r.reason = std::move(reason);
  return r;
}

// Nothing returned means the request can be played. The profile is changed only when
// request.unlock is set, and a number outside the catalogue is turned down even then.
std::optional<std::string> Playthrough::prepare(const PlayRequest& request) {
  Database& profile = Database::Instance();
  switch (request.kind) {
    case PlayRequest::Kind::FreeMode: return std::nullopt;
    case PlayRequest::Kind::Mission: {
      int count = static_cast<int>(GameConfigs::Levels.size());
      // Numbers count from 1 but the catalogue is indexed from 0, so this range check has to come
      // before the lookup below.
      if (request.number < 1 || request.number > count)
        return "there is no mission " + std::to_string(request.number) + " (missions are 1 to " +
               std::to_string(count) + ")";
      std::string_view id = GameConfigs::Levels[request.number - 1];
      if (profile.CheckLevel(id)) return std::nullopt;
      if (!request.unlock)
        return "mission " + std::to_string(request.number) +
               " is locked on this profile; win the missions before it, or pass --unlock";
      // Opens this one mission only; the missions before it stay as they were.
      profile.addLevel(id);
      return std::nullopt;
    }
    case PlayRequest::Kind::FreeMap: {
      int count = static_cast<int>(GameConfigs::FreeMaps.size());
      if (request.number < 1 || request.number > count)
        return "there is no free map " + std::to_string(request.number) + " (free maps are 1 to " +
               std::to_string(count) + ")";
      int i = request.number - 1;
      std::string_view id = GameConfigs::FreeMaps[i];
      // Open and bought are separate conditions: the first depends on a mission being open, the
      // second on the profile's list of owned maps. A map can be open and still need buying.
      bool open = profile.CheckFreeMap(id);
      bool bought = profile.CheckHadFreeMap(id);
      if (open && bought) return std::nullopt;
      if (!request.unlock) {
        if (!open)
          return "free map " + std::to_string(request.number) + " opens with mission " +
                 std::string(GameConfigs::FreeMapOpenLevel[i]) +
                 ", which is locked on this profile; pass --unlock";
        return "free map " + std::to_string(request.number) + " is not bought (it costs " +
               std::to_string(GameConfigs::FreeMapPrices[i]) + "$); pass --unlock";
      }
      // CheckFreeMap looks at the mission that opens the map, so adding that mission is what opens
      // it.
      if (!open) profile.addLevel(GameConfigs::FreeMapOpenLevel[i]);
      // The menu buys it, as a player would.
      int price = GameConfigs::FreeMapPrices[i];
      // Raises the gold to the price instead of adding the price: with 2000 held and a price of
      // 5000 the balance becomes 5000. A larger balance is left alone. The purchase itself happens
      // in openThroughMenu.
      if (!bought && profile.Gold() < price) profile.Gold(price);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string displayName(const PlayRequest& request) {
  switch (request.kind) {
    case PlayRequest::Kind::Mission: return "mission " + std::to_string(request.number);
    case PlayRequest::Kind::FreeMap: return "free map " + std::to_string(request.number);
    case PlayRequest::Kind::FreeMode: break;
  }
  return "free mode";
}

namespace {
// Gives text such as "LevelEngine.OpenLevel(3)"; without an argument the parentheses are left out.
std::string described(const ButtonBinding& b) {
  return std::string(b.type) + "." + std::string(b.operation) +
         (b.argument ? "(" + std::to_string(*b.argument) + ")" : "");
}
}  // namespace

// Does not wait: the button must already be shown, so callers use waitFor first where a screen may
// need time to appear.
bool Playthrough::press(const ButtonBinding& binding) {
  Button* button = shownButton(engine_.world(), binding);
  if (!button) return menuProblem("the menu shows no button bound to " + described(binding));
  button->click();
  // Gives the game one frame to act on the click before the caller looks for the next button.
  engine_.runFrame(kFrameTime);
  return true;
}

// Steps frames until the button shows or 5 game seconds pass, which is about 250 frames of 0.02 s.
bool Playthrough::waitFor(const ButtonBinding& binding) {
  World& world = engine_.world();
  if (engine_.runUntil([&] { return shownButton(world, binding) != nullptr; }, kMenuWait, kFrameTime))
    return true;
  return menuProblem("the menu did not show a button bound to " + described(binding));
}

// The result is false in every case, so a caller can record the problem and give up in one return
// statement. Logging comes first because the text may be moved away afterwards.
bool Playthrough::menuProblem(std::string problem) {
  log::error(problem);
  if (!menuProblem_) menuProblem_ = std::move(problem);
  return false;
}

// A content failure is preferred because a scene or template that did not load can be the reason a
// button was missing.
std::optional<std::string> Playthrough::firstFault() const {
  if (const auto& failure = engine_.content().firstFailure()) return failure->line();
  return menuProblem_;
}

void Playthrough::fail(PlayResult& out, std::string_view otherwise) {
  out.result = "failed";
  out.success = false;
  out.fault = PlayResult::Fault::Content;
  addReason(out, firstFault().value_or(std::string(otherwise)));
}

// Must run after the profile's Save, or changes still waiting to be written would count as a
// failure. It leaves result and success alone: a won mission stays won even if the store lost it.
void Playthrough::checkSaved(PlayResult& out) {
  if (engine_.options().dataDir.empty()) return;  // a scratch profile, meant to be dropped
  KeyValueStore& store = engine_.service<KeyValueStore>();
  if (store.isPersistent() && !store.hasUnsavedChanges()) return;
  // An earlier fault is kept, since it explains the run's end; the store's trouble is then told
  // only in the reason.
  if (out.fault == PlayResult::Fault::None) out.fault = PlayResult::Fault::Store;
  addReason(out, "the store could not be written: " +
                     (store.fault().empty() ? store.path() : store.fault()));
}

bool Playthrough::openThroughMenu(const PlayRequest& request) {
  World& world = engine_.world();
  auto shown = [&](const ButtonBinding& b) { return shownButton(world, b) != nullptr; };
  // Lets the menu scene run a frame before its buttons are looked for.
  engine_.runFrame(kFrameTime);
  const ButtonBinding firstRun{"FirstScreenController", "Close"};
  const ButtonBinding crossPromo{"AdCalls", "CloseCrossPromoWindow"};
  // These two screens may be absent, so each is looked for before it is pressed; calling press
  // directly would record a menu problem for a normal start.
  if (shown(firstRun) && !press(firstRun)) return false;
  if (shown(crossPromo) && !press(crossPromo)) return false;
  const ButtonBinding missions{"MenuController", "OpenLevelMenu"};
  const ButtonBinding freePage{"LevelMenuController", "ShowFreemode"};
  // The free mode page's button serves as the sign that the level menu has come up, for missions
  // as well as free maps.
  if (!waitFor(missions) || !press(missions) || !waitFor(freePage)) return false;
  if (request.kind == PlayRequest::Kind::Mission) {
    static constexpr std::string_view kPages[] = {"ShowMissions", "ShowMissions2", "ShowMissions3"};
    // Each page covers ten missions: 10 gives 9 / 10 = 0, the first page, and 11 gives 10 / 10 =
    // 1, the second. Mission 31 would give 3, which has no page.
    int page = (request.number - 1) / 10;
    if (page < 0 || page > 2)
      return menuProblem("the menu has no page for mission " + std::to_string(request.number));
    return press({"LevelMenuController", kPages[page]}) &&
           press({"LevelEngine", "OpenLevel", request.number});
  }
  if (!press(freePage)) return false;
  if (request.kind == PlayRequest::Kind::FreeMode) return press({"LevelEngine", "OpenFreeMode"});
  // The free map's button takes its position in the catalogue, counted from 0.
  const ButtonBinding freeMap{"LevelMenuController", "FreeMapClick", request.number - 1};
  if (!press(freeMap)) return false;
  const ButtonBinding buy{"LevelMenuController", "Buy"};
  // With no buying screen, the first click is taken to have opened the map. Otherwise the map is
  // bought and its button pressed a second time.
  if (!shown(buy)) return true;
  return press(buy) && press(freeMap);
}

// The driver is made before the city exists, so it must be kept across loads to be there when the
// bus arrives. The world owns it; run destroys it at the end.
SceneObject& Playthrough::addDriver() {
  SceneObject& driver = engine_.world().create("Autopilot");
  engine_.world().keepAcrossLoads(driver);
  driver.addComponent<Autopilot>();
  return driver;
}

bool Playthrough::reachMenu() {
  SceneManager& scenes = engine_.scenes();
  const std::string menu(GameConfigs::MainMenuScene);
  const std::string first = scenes.nameAt(0);
  // With no first scene in the list, or with the menu already first, there is no start-up scene to
  // pass through.
  if (first.empty() || first == menu) return scenes.loadNow(menu);
  if (!scenes.loadNow(first)) return false;
  // At first start the consent screen holds the game back until it is accepted.
  engine_.runFrame(kFrameTime);
  const ButtonBinding accept{"PrivacyPolicy", "OnClickContinueButton"};
  if (shownButton(engine_.world(), accept) && !press(accept)) return false;
  if (engine_.runUntil([&] { return scenes.activeName() == menu; }, kArrival, kFrameTime))
    return true;
  return menuProblem("the start-up scene \"" + first + "\" did not lead to the menu");
}

bool Playthrough::open(const PlayRequest& request) {
  return reachMenu() && openThroughMenu(request);
}

// A timeout here returns false without recording a problem, so run supplies the reason unless
// firstFault has one.
bool Playthrough::reachCity(const PlayRequest& request, PlayResult& out) {
  if (!open(request)) return false;
  // After the menu, which may have bought the free map.
  out.goldBefore = Database::Instance().Gold();
  std::string menu(GameConfigs::MainMenuScene);
  CurrentRoute& routes = CurrentRoute::of(engine_);
  return engine_.runUntil(
      [&] {
        if (engine_.scenes().activeName() == menu) return false;
        // Free mode has no route status to wait for, so having left the menu scene is enough.
        return request.kind == PlayRequest::Kind::FreeMode || routes.status().has_value();
      },
      kArrival, kFrameTime);
}

namespace {
// The player's bus: the route's, else (free mode) the object tagged "Player"; null when none.
SceneObject* busOf(World& world, const std::optional<RouteStatus>& route) {
  return route ? route->bus : world.findWithTag("Player");
}

// With 3 stops done of 8 this reads "at stop 4 of 8", the one being driven to; a free map reads
// "after 3 stops".
std::string stopsText(const RouteStatus& route, const PlayResult& out) {
  return out.stopsWanted > 0 && !route.isFreeMap
             ? "at stop " + std::to_string(out.stops + 1) + " of " + std::to_string(out.stopsWanted)
             : "after " + std::to_string(out.stops) + " stops";
}
}  // namespace

// Where no result is assigned before returning true, the "stuck" that run put there stands.
bool Playthrough::routeEnded(const PlayRequest& request, const std::optional<RouteStatus>& route,
                             PlayResult& out) {
  if (!route) {
    addReason(out, firstFault().value_or("the route controller went away before the end"));
    return true;
  }
  // Copied before the outcome is judged, so a run that ends on this frame still reports its final
  // stops and time.
  out.stops = route->stopsDone;
  out.timeLeft = route->timeLeft;
  if (route->outcome == RouteOutcome::Won) {
    out.result = "won";
    out.success = true;
    return true;
  }
  if (route->outcome == RouteOutcome::Lost) {
    out.result = "lost";
    addReason(out, "the time ran out " + stopsText(*route, out));
    return true;
  }
  // A free map run ends at the number of stops the request asks for: with 10 asked, the tenth ends
  // it as reached.
  if (request.kind == PlayRequest::Kind::FreeMap && out.stops >= request.stops) {
    out.result = "reached";
    out.success = true;
    return true;
  }
  // timeLeft runs below zero once the limit has passed, so the run is given up after more than 60
  // s of overtime.
  if (route->timeLeft < -kStallMargin) {
    addReason(out, firstFault().value_or("still driving " + stopsText(*route, out) + ", " +
                                         std::to_string(static_cast<int>(kStallMargin)) +
                                         " s past the time limit"));
    return true;
  }
  return false;
}

void Playthrough::drive(const PlayRequest& request,
                        const std::function<void(const PlayProgress&)>& progress, PlayResult& out) {
  World& world = engine_.world();
  CurrentRoute& routes = CurrentRoute::of(engine_);
  // Times are measured from here, so the menu and loading do not count as driving.
  const double start = engine_.clock().time();
  double nextReport = start;
  if (std::optional<RouteStatus> route = routes.status()) {
    out.timeLimit = route->timeLimit;
    out.stopsWanted = route->isFreeMap ? request.stops : route->stopsWanted;
    out.timeLeft = route->timeLeft;
  }
  // The one thing kept across frames, as a Ref: it reads empty once the bus is replaced, and is
  // then found again. The route's status is asked afresh every frame.
  Ref<VehicleController> controller;
  while (true) {
    // The frame runs first, so the clock, route and speed read below all belong to the same
    // moment.
    engine_.runFrame(kFrameTime);
    const double driven = engine_.clock().time() - start;
    std::optional<RouteStatus> route = routes.status();
    if (!controller)
      if (SceneObject* bus = busOf(world, route))
        controller = Ref<VehicleController>(bus->getComponentInChildren<VehicleController>(true));
    // The absolute value makes reversing add to the distance too. With no controller the speed is
    // 0 and nothing is added.
    const float speed = controller ? std::abs(controller->speed()) : 0.0f;
    out.distance += speed * engine_.clock().deltaTime();
    // The bus gets one game second to appear. After that the check holds on each frame, so a bus
    // that disappears later and is not found again in the same frame also fails the run.
    if (driven >= kBusWait && !controller) {
      SceneObject* bus = busOf(world, route);
      fail(out, bus ? "the bus \"" + bus->name() + "\" has no vehicle controller"
                    : "no bus in the scene");
      break;
    }
    if (request.kind == PlayRequest::Kind::FreeMode) {
      if (driven >= request.seconds) {
        out.result = "drove";
        out.success = true;
        break;
      }
    } else if (routeEnded(request, route, out)) {
      break;
    }
    // The first frame reports at once, as nextReport begins at the start time. The frame that ends
    // the run leaves the loop before this point and is not reported.
    if (progress && engine_.clock().time() >= nextReport) {
      nextReport = engine_.clock().time() + kProgressEvery;
      progress({out.stops, out.stopsWanted, route ? route->timeLeft : 0, speed, driven});
    }
  }
  out.gameSeconds = engine_.clock().time() - start;
}

PlayResult Playthrough::run(const PlayRequest& request,
                            const std::function<void(const PlayProgress&)>& progress) {
  PlayResult out;
  out.name = displayName(request);
  // Stands unless a later stage sets another result, which covers a stalled or vanished route.
  out.result = "stuck";
  Database& profile = Database::Instance();
  // A first reading for runs that never reach the city; reachCity replaces it once the menu has
  // finished.
  out.goldBefore = profile.Gold();

  World& world = engine_.world();
  Ref<SceneObject> driverRef(&addDriver());
  if (reachCity(request, out))
    drive(request, progress, out);
  else
    fail(out, "the city's route did not start within " + std::to_string(static_cast<int>(kArrival)) +
                  " s of leaving the menu");
  out.goldAfter = profile.Gold();
  profile.Save();
  checkSaved(out);
  // The driver outlives scene loads, so it is removed here; otherwise another run on this engine
  // would have two. The Ref is tested in case the object has already gone.
  if (driverRef) world.destroy(*driverRef);
  return out;
}

}  // namespace citybus
