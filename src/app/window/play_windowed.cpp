// Play in a window: the front end on an engine, from the build list's first scene or straight
// into a choice, optionally with the autopilot at the wheel.

#include "app/window/play_windowed.h"

#include <cstdio>

#include "app/play_report.h"
#include "app/trace_file.h"
#include "app/usage.h"
#include "playing/playthrough.h"
#include "catalogue/game_configs.h"
#include "frontend/front_end.h"
#include "game_types/game_types.h"
#include "mission/route_status.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"

namespace citybus {

namespace {

// Real seconds the window stays after the autopilot's route has ended, to show the result.
constexpr double kShowResult = 3;
// A fixed frame time longer than this would step the physics in bursts.
constexpr float kMostFrameTime = 0.1f;

bool parseSize(const std::string& s, int& w, int& h) {
  int n = 0;
  if (std::sscanf(s.c_str(), "%dx%d%n", &w, &h, &n) != 2 || n != static_cast<int>(s.size()))
    return false;
  return w >= 160 && h >= 120 && w <= 16384 && h <= 16384;
}

// The choice to go straight to, checked as autoplay checks it; none for the start-up scene.
std::optional<PlayRequest> requestOf(const PlayOptions& o) {
  PlayRequest r;
  if (!o.mission.empty())
    r = {PlayRequest::Kind::Mission,
         wholeNumberIn("--mission", o.mission, 1, static_cast<int>(GameConfigs::Levels.size()))};
  else if (!o.freeMap.empty())
    r = {PlayRequest::Kind::FreeMap, wholeNumberIn("--free-map", o.freeMap, 1,
                                                   static_cast<int>(GameConfigs::FreeMaps.size()))};
  else if (o.freeMode)
    r = {PlayRequest::Kind::FreeMode, 0};
  else
    return std::nullopt;
  r.unlock = o.unlock;
  return r;
}

// Why `scene` cannot be opened: not a scene of the build list (naming them), or a build list
// that cannot be read.
std::optional<std::string> sceneProblem(Engine& engine, const std::string& scene) {
  try {
    const std::vector<std::string>& scenes = engine.content().buildList();
    for (const std::string& s : scenes)
      if (s == scene) return std::nullopt;
    std::string names;
    for (const std::string& s : scenes) names += (names.empty() ? "\"" : ", \"") + s + "\"";
    return "--scene \"" + scene + "\" is not a scene of the build list (" + names + ")";
  } catch (const ContentError& e) {
    return std::string(e.what());
  }
}

}  // namespace

int playWindowed(const AppOptions& app, const PlayOptions& o) {
  // Checked before anything opens, so that a wrong number is a usage error on any machine.
  const std::optional<PlayRequest> request = requestOf(o);
  const float frameTime =
      o.frameTime.empty() ? 0 : secondsUpTo("--frame-time", o.frameTime, kMostFrameTime);
  FrontEndOptions fo;
  if (!parseSize(o.size, fo.window.width, fo.window.height)) {
    std::fprintf(stderr, "citybus play: --size \"%s\" is not WIDTHxHEIGHT (such as 1280x720)\n",
                 o.size.c_str());
    return kUsageError;
  }
  fo.window.fullscreen = o.fullscreen;
  fo.window.vsync = !o.noVsync;
  fo.frames = o.frames;
  fo.screenshot = o.screenshot;
  fo.fixedFrameTime = frameTime;
  fo.showStats = o.stats;
  if (!o.inputScript.empty()) {
    std::vector<std::string> errors;
    fo.script = readInputScript(o.inputScript, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "citybus play: %s\n", e.c_str());
    if (!fo.script) return kUsageError;
  }

  EngineOptions eo = engineOptions(app);
  eo.dataDir = app.dataDir;
  // A fixed frame time makes the run repeat, loads included; real time only polls them.
  eo.deterministic = frameTime > 0;
  Engine engine(eo);
  registerGameTypes(engine.types());
  engine.service<NetworkPolicy>().setOnline(o.online);
  if (!o.scene.empty()) {
    if (auto why = sceneProblem(engine, o.scene)) {
      std::fprintf(stderr, "citybus play: %s\n", why->c_str());
      return why->rfind("--scene", 0) == 0 ? kUsageError : kContentError;
    }
  }

  FrontEnd front(engine, fo);
  if (auto why = front.open()) {
    std::fprintf(stderr, "citybus play: %s\n", why->c_str());
    if (!o.headlessFallback) return 1;
    std::fprintf(stderr, "citybus play: playing headlessly with the autopilot instead\n");
    return autoplay(app, PlayRequest{PlayRequest::Kind::Mission, 0}, false);
  }

  TraceFile trace;
  if (!o.trace.empty()) {
    if (auto why = trace.open(o.trace)) {
      std::fprintf(stderr, "citybus play: %s\n", why->c_str());
      return kUsageError;
    }
    trace.attach(engine);
  }
  Playthrough play(engine);
  if (o.autopilot) play.addDriver();
  if (request) {
    if (auto refusal = play.prepare(*request)) {
      std::fprintf(stderr, "citybus play: %s\n", refusal->c_str());
      return kLocked;
    }
    if (!play.open(*request)) {
      std::fprintf(stderr, "citybus play: the menu scene has no level opener\n");
      return 1;
    }
  } else if (!o.scene.empty()) {
    engine.scenes().load(o.scene);
  } else {
    engine.scenes().load(0);
  }

  // The autopilot's demonstration ends a little after its route does.
  std::string result;
  double endAt = -1;
  auto done = [&] {
    if (!o.autopilot) return false;
    if (endAt < 0) {
      std::optional<RouteStatus> route = CurrentRoute::of(engine).status();
      if (!route || route->outcome == RouteOutcome::Driving) return false;
      result = route->outcome == RouteOutcome::Won ? "won" : "lost";
      endAt = engine.clock().unscaledTime() + kShowResult;
    }
    return engine.clock().unscaledTime() >= endAt;
  };
  bool ok = front.run(done);
  if (!result.empty()) std::printf("%s\n", result.c_str());
  if (auto why = trace.close()) {
    std::fprintf(stderr, "citybus play: %s\n", why->c_str());
    return kNotSaved;
  }
  if (!ok) return 1;
  return o.autopilot && result != "won" && !result.empty() ? 1 : 0;
}


}  // namespace citybus
