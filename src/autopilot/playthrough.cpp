/*
 * Takes one play request from the profile check to a finished result. The prepare step decides
 * whether the profile allows the choice and, if asked, unlocks it; run then goes through the main
 * menu into the city and steps frames until the drive is decided. Both work on the one Database
 * instance, and run learns of its route through the static StartPointScript::sp. Since run makes
 * no check of its own, prepare has to come first.
 */
#include "autopilot/playthrough.h"

#include <algorithm>

#include "autopilot/autopilot.h"
#include "catalogue/game_configs.h"
#include "mission/level_engine.h"
#include "mission/start_point_script.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "platform/vehicle.h"
#include "profile/database.h"

namespace citybus {

namespace {
// Game seconds allowed for the city scene to arrive and its route to start.
constexpr float kArrival = 30;
// Beyond its time limit a route that neither won nor lost has stalled.
constexpr float kStallMargin = 60;
// Game seconds, as it is compared with the engine's clock.
constexpr double kProgressEvery = 0.5;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
}  // namespace

// Returns the reason for a refusal, or nothing when the request may start. The profile is changed
// only when request.unlock is set.
std::optional<std::string> Playthrough::prepare(const PlayRequest& request) {
  Database& profile = Database::Instance();
  switch (request.kind) {
    case PlayRequest::Kind::FreeMode: return std::nullopt;
    case PlayRequest::Kind::Mission: {
      int count = static_cast<int>(GameConfigs::Levels.size());
      if (request.number < 1 || request.number > count)
        return "there is no mission " + std::to_string(request.number) + " (missions are 1 to " +
               std::to_string(count) + ")";
      std::string_view id = GameConfigs::Levels[request.number - 1];
      if (profile.CheckLevel(id)) return std::nullopt;
      if (!request.unlock)
        return "mission " + std::to_string(request.number) +
               " is locked on this profile; win the missions before it, or pass --unlock";
      // Adds this mission alone; the ones before it stay as they are.
      profile.addLevel(id);
      return std::nullopt;
    }
    case PlayRequest::Kind::FreeMap: {
      int count = static_cast<int>(GameConfigs::FreeMaps.size());
      if (request.number < 1 || request.number > count)
        return "there is no free map " + std::to_string(request.number) + " (free maps are 1 to " +
               std::to_string(count) + ")";
      // Request numbers start at 1 and the tables at 0. FreeMaps, FreeMapOpenLevel and
      // FreeMapPrices are read with the same index, so their entries must stay in step.
      int i = request.number - 1;
      std::string_view id = GameConfigs::FreeMaps[i];
      bool open = profile.CheckFreeMap(id);
      bool bought = profile.CheckHadFreeMap(id);
      // A free map needs both its opening mission and its purchase; either can be missing without
      // the other, so each is handled separately below.
      if (open && bought) return std::nullopt;
      if (!request.unlock) {
        if (!open)
          return "free map " + std::to_string(request.number) + " opens with mission " +
                 std::string(GameConfigs::FreeMapOpenLevel[i]) +
                 ", which is locked on this profile; pass --unlock";
        return "free map " + std::to_string(request.number) + " is not bought (it costs " +
               std::to_string(GameConfigs::FreeMapPrices[i]) + "$); pass --unlock";
      }
      if (!open) profile.addLevel(GameConfigs::FreeMapOpenLevel[i]);
      if (!bought) {
        int price = GameConfigs::FreeMapPrices[i];
        // Gold is granted only when the balance is short: at a price of 500, a balance of 200
        // leads to a grant and one of 500 does not.
        if (profile.Gold() < price) profile.Gold(price);
        if (!profile.addFreeMap(id)) return "free map " + quoted(id) + " could not be bought";
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

PlayResult Playthrough::run(const PlayRequest& request,
                            const std::function<void(const PlayProgress&)>& progress) {
  PlayResult out;
  out.name = request.kind == PlayRequest::Kind::Mission ? "mission " + std::to_string(request.number)
             : request.kind == PlayRequest::Kind::FreeMap
                 ? "free map " + std::to_string(request.number)
                 : "free mode";
  // The result until something better is known: a failed load, a missing opener, a route that
  // never starts, vanishes or stalls all leave it in place.
  out.result = "stuck";
  Database& profile = Database::Instance();
  // Read after any earlier prepare, so gold granted or spent on unlocking is not part of this
  // run's difference.
  out.goldBefore = profile.Gold();

  World& world = engine_.world();
  SceneObject& driver = world.create("Autopilot");
  // The driver is created before the menu is loaded and has to survive both that load and the one
  // into the city.
  world.keepAcrossLoads(driver);
  driver.addComponent<Autopilot>();
  Ref<SceneObject> driverRef(&driver);

  // Cleared before any scene loads, because the wait below takes a set sp as the sign that the new
  // route has started.
  StartPointScript::sp = {};
  if (!engine_.scenes().loadNow(GameConfigs::MainMenuScene)) return out;
  engine_.runFrame(kFrameTime);
  LevelEngine* opener = world.findObjectOfType<LevelEngine>();
  if (!opener) return out;
  switch (request.kind) {
    case PlayRequest::Kind::Mission: opener->OpenLevel(request.number); break;
    case PlayRequest::Kind::FreeMap: opener->OpenFreeMap(request.number); break;
    case PlayRequest::Kind::FreeMode: opener->OpenFreeMode(); break;
  }
  std::string menu(GameConfigs::MainMenuScene);
  bool arrived = engine_.runUntil(
      [&] {
        if (engine_.scenes().activeName() == menu) return false;
        // Free mode has no route to wait for, so leaving the menu is enough.
        return request.kind == PlayRequest::Kind::FreeMode || StartPointScript::sp;
      },
      kArrival, kFrameTime);
  if (!arrived) return out;

  // Taken after the arrival, so the time spent reaching the city does not count towards
  // gameSeconds or the free mode's duration.
  const double start = engine_.clock().time();
  double nextReport = start;
  Ref<StartPointScript> route = StartPointScript::sp;
  if (route) {
    out.timeLimit = route->time;
    out.stopsWanted = request.kind == PlayRequest::Kind::FreeMap
                          ? request.stops
                          : static_cast<int>(route->busStops.size());
  }
  auto stopsDone = [&] {
    if (!route) return 0;
    // Whole-number division: a gain of 170 with a firstGain of 50 counts as 3 stops. Until
    // firstGain is above 0 the count is 0, which also avoids dividing by zero.
    if (route->isFreeMap) return route->firstGain > 0 ? route->gain / route->firstGain : 0;
    bool won = route->winScreen && route->winScreen->activeSelf();
    // Once the win screen shows, the full number of stops is reported instead of the current
    // index.
    return won ? static_cast<int>(route->busStops.size()) : route->busStopIndex;
  };
  // Found once, and again only when the bus is replaced.
  Ref<VehicleController> controller;
  auto speed = [&] {
    if (!controller) {
      SceneObject* bus = route ? route->bus.get() : world.findWithTag("Player");
      if (bus) controller = Ref<VehicleController>(bus->getComponentInChildren<VehicleController>(true));
    }
    return controller ? std::abs(controller->speed()) : 0.0f;
  };

  while (true) {
    engine_.runFrame(kFrameTime);
    // Sums speed over time, so this is the length driven, reversing included, and not the distance
    // from the start: 10 units per second over 0.02 s adds 0.2.
    out.distance += speed() * engine_.clock().deltaTime();
    double now = engine_.clock().time();
    if (request.kind == PlayRequest::Kind::FreeMode) {
      if (now - start >= request.seconds) {
        out.result = "drove";
        out.success = true;
        break;
      }
    } else {
      if (!route) break;
      out.stops = stopsDone();
      // Winning is tested before losing, and both before a free map's stop target, so the first
      // match names the result when several hold in one frame.
      if (route->winScreen && route->winScreen->activeSelf()) {
        out.result = "won";
        out.success = true;
        break;
      }
      if (route->loseScreen && route->loseScreen->activeSelf()) {
        out.result = "lost";
        break;
      }
      if (request.kind == PlayRequest::Kind::FreeMap && out.stops >= request.stops) {
        out.result = "reached";
        out.success = true;
        break;
      }
      // Leaves the result at "stuck": a remaining time of -59 plays on, -61 ends the run.
      if (route->getRemainingTime() < -kStallMargin) break;
    }
    if (progress && now >= nextReport) {
      // Counted from this frame, not from the missed mark: a report at 10.02 puts the next at
      // 10.52 or later.
      nextReport = now + kProgressEvery;
      progress({out.stops, out.stopsWanted, route ? route->getRemainingTime() : 0, speed(),
                now - start});
    }
  }
  out.gameSeconds = engine_.clock().time() - start;
  // If the route has gone, the last stop count from the loop stands.
  if (route) {
    out.stops = stopsDone();
    out.timeLeft = route->getRemainingTime();
  }
  out.goldAfter = profile.Gold();
  profile.Save();
  // The driver outlives scene loads, so it is removed here by hand, if it still exists.
  if (driverRef) world.destroy(*driverRef);
  return out;
}

}  // namespace citybus
