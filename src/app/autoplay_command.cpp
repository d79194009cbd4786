#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/play_report.h"
#include "autopilot/playthrough.h"
#include "catalogue/game_configs.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "profile/database.h"

namespace citybus {

namespace {

struct AutoplayOptions {
  int mission = 0;
  int freeMap = 0;
  bool freeMode = false;
  int stops = 10;
  float seconds = 60;
  bool json = false;
  bool unlock = false;
  bool verbose = false;
};

PlayRequest requestOf(const AutoplayOptions& o) {
  PlayRequest request;
  if (o.mission) {
    request.kind = PlayRequest::Kind::Mission;
    request.number = o.mission;
  } else if (o.freeMap) {
    request.kind = PlayRequest::Kind::FreeMap;
    request.number = o.freeMap;
    request.stops = o.stops;
  } else {
    request.kind = PlayRequest::Kind::FreeMode;
    request.seconds = o.seconds;
  }
  request.unlock = o.unlock;
  return request;
}

// The newest mission open on the profile, counted from 1.
int newestOpenMission() {
  int newest = 1;
  for (const std::string& id : Database::Instance().Levels())
    newest = std::max(newest, GameConfigs::GetLevelID(id) + 1);
  return newest;
}

}  // namespace

int autoplay(const AppOptions& app, PlayRequest request, bool json, bool verbose) {
  log::setEcho(verbose);
  EngineOptions eo;
  eo.contentDir = app.contentDir;
  eo.dataDir = app.dataDir;
  eo.seed = app.seed;
  Engine engine(eo);
  registerGameTypes(engine.types());
  if (request.kind == PlayRequest::Kind::Mission && request.number == 0)
    request.number = newestOpenMission();

  Playthrough play(engine);
  if (auto refusal = play.prepare(request)) {
    std::fprintf(stderr, "citybus autoplay: %s\n", refusal->c_str());
    return 2;
  }
  TerminalStatus status;
  std::string name = identifierOf(request);
  PlayResult result = play.run(request, [&](const PlayProgress& p) {
    status.show(progressLine(name, p));
  });
  status.clear();
  std::printf("%s\n", (json ? jsonLine(request, result) : summaryLine(result)).c_str());
  return result.success ? 0 : 1;
}

namespace {
}  // namespace

void addAutoplayCommand(CLI::App& app, AppOptions& options) {
  auto o = std::make_shared<AutoplayOptions>();
  auto* cmd = app.add_subcommand(
      "autoplay", "play a mission, a free map or free mode headlessly with the autopilot");
  auto* mission = cmd->add_option("--mission", o->mission, "the mission to play, 1 to 30");
  auto* freeMap = cmd->add_option("--free-map", o->freeMap, "the free map to play, 1 to 3");
  auto* freeMode = cmd->add_flag("--free-mode", o->freeMode, "drive freely, with no route");
  mission->excludes(freeMap)->excludes(freeMode);
  freeMap->excludes(freeMode);
  cmd->add_option("--stops", o->stops, "free map: how many stops make the run")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_option("--seconds", o->seconds, "free mode: how long to drive")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_flag("--json", o->json, "print the result as one JSON object");
  cmd->add_flag("--unlock", o->unlock,
                "open a locked choice first (for a free map: open and buy it) as play would");
  cmd->add_flag("--verbose", o->verbose, "show the game's log");
  cmd->callback([&options, o] {
    if (!o->mission && !o->freeMap && !o->freeMode)
      throw CLI::RequiredError("one of --mission, --free-map or --free-mode");
    options.exitCode = autoplay(options, requestOf(*o), o->json, o->verbose);
  });
}

}  // namespace citybus
