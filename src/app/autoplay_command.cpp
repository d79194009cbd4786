/*
 * Plays one run with the autopilot and no window, and turns the outcome into text and an exit
 * status. The sub-command keeps its options as text until its callback makes a PlayRequest of
 * them. autoplay then takes the request through the content, the profile folder, the store, the
 * trace file and the playthrough, in that order, and returns at the first that fails. The profile
 * is read through Database::Instance() only once the engine stands and its store has proved
 * writable. Progress and reasons go to stderr, so stdout carries just the result.
 */
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/app.h"
#include "app/play_report.h"
#include "app/trace_file.h"
#include "app/usage.h"
#include "playing/playthrough.h"
#include "catalogue/game_configs.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "platform/store.h"
#include "profile/database.h"

namespace citybus {

namespace {

// Longer runs than this are typing mistakes (1e39), not drives.
constexpr float kMostSeconds = 3600;
constexpr int kMostStops = 1000;

// The numbers stay text so that requestOf can check each one with its option's name in hand. It
// reads stops for a free map and seconds for free mode only.
struct AutoplayOptions {
  std::string mission;
  std::string freeMap;
  bool freeMode = false;
  std::string stops = "10";
  std::string seconds = "60";
  bool json = false;
  bool unlock = false;
  std::string trace;
};

// Free mode is what remains when neither text is filled, so the callback must already have seen
// that one choice was made. Numbers count from 1 to the size of the catalogue's list, which lets
// identifierOf index with number - 1.
PlayRequest requestOf(const AutoplayOptions& o) {
  PlayRequest request;
  if (!o.mission.empty()) {
    request.kind = PlayRequest::Kind::Mission;
    request.number = wholeNumberIn("--mission", o.mission, 1,
                                   static_cast<int>(GameConfigs::Levels.size()));
  } else if (!o.freeMap.empty()) {
    request.kind = PlayRequest::Kind::FreeMap;
    request.number = wholeNumberIn("--free-map", o.freeMap, 1,
                                   static_cast<int>(GameConfigs::FreeMaps.size()));
    request.stops = wholeNumberIn("--stops", o.stops, 1, kMostStops);
  } else {
    request.kind = PlayRequest::Kind::FreeMode;
    request.seconds = secondsUpTo("--seconds", o.seconds, kMostSeconds);
  }
  request.unlock = o.unlock;
  return request;
}

// The newest mission open on the profile, counted from 1.
int newestOpenMission() {
  // Starting from 1 gives mission 1 even when the profile lists no levels. GetLevelID counts from
  // 0 here, so an index of 6 makes mission 7.
  int newest = 1;
  for (const std::string& id : Database::Instance().Levels())
    newest = std::max(newest, GameConfigs::GetLevelID(id) + 1);
  return newest;
}

// A run that was not played: the reason on stderr, and the JSON when it is asked for.
int report(const PlayRequest& request, const PlayResult& r, bool json) {
  std::fprintf(stderr, "citybus autoplay: %s\n", r.reason.c_str());
  if (json) std::printf("%s\n", jsonLine(request, r).c_str());
  return exitStatusOf(r);
}

}  // namespace

std::optional<std::string> contentProblem(const AppOptions& options) {
  if (!options.contentDir.empty()) return contentDirProblem(options.contentDir);
  std::string why = "no content beside the binary (looked in";
  for (const std::string& tried : options.contentTried) why += " " + tried;
  return why + "); pass --content DIR";
}

int autoplay(const AppOptions& app, PlayRequest request, bool json, const std::string& trace) {
  // Content is judged before the profile folder, so when both are wrong the exit status is the one
  // for content.
  if (auto why = contentProblem(app))
    return report(request, refused(request, PlayResult::Fault::Content, *why), json);
  if (auto why = dataDirProblem(app.dataDir))
    return report(request,
                  refused(request, PlayResult::Fault::Store, "the profile cannot be kept: " + *why),
                  json);
  EngineOptions eo = engineOptions(app);
  // engineOptions leaves the profile folder out, so it has to be set here before the engine is
  // built.
  eo.dataDir = app.dataDir;
  eo.drawn = false;
  Engine engine(eo);
  registerGameTypes(engine.types());
  // Opened before play, so that a store that cannot be written stops the run before it starts.
  KeyValueStore& store = engine.service<KeyValueStore>();
  if (!store.isPersistent())
    return report(request,
                  refused(request, PlayResult::Fault::Store, "the profile cannot be kept: " + store.fault()),
                  json);
  // The command line cannot give 0, as requestOf starts at 1; it is for callers that want the
  // newest open mission. The answer is in the profile, hence the place after the store check.
  if (request.kind == PlayRequest::Kind::Mission && request.number == 0)
    request.number = newestOpenMission();

  TraceFile traceFile;
  if (!trace.empty()) {
    if (auto why = traceFile.open(trace)) {
      std::fprintf(stderr, "citybus autoplay: %s\n", why->c_str());
      return kUsageError;
    }
    traceFile.attach(engine);
  }
  Playthrough play(engine);
  if (auto refusal = play.prepare(request)) {
    PlayResult locked = refused(request, PlayResult::Fault::Locked, *refusal);
    // Nothing was played, so both sides carry the same gold and the JSON shows numbers instead of
    // null.
    locked.goldBefore = locked.goldAfter = Database::Instance().Gold();
    return report(request, locked, json);
  }
  const std::string name = displayName(request);
  PlayResult result;
  {
    // The inner block ends the status line's life before the result is printed: its destructor
    // wipes the line and gives the log its own output back.
    TerminalStatus status;
    result = play.run(request, [&](const PlayProgress& p) { status.show(progressLine(name, p)); });
  }
  std::printf("%s\n", (json ? jsonLine(request, result) : summaryLine(request, result)).c_str());
  // A trace that cannot be finished outranks the result: even a won run then ends with kNotSaved.
  if (auto why = traceFile.close()) {
    std::fprintf(stderr, "citybus autoplay: %s\n", why->c_str());
    return kNotSaved;
  }
  return exitStatusOf(result);
}

void addAutoplayCommand(CLI::App& app, AppOptions& options) {
  // CLI11 writes into these fields while parsing, after this function has returned. The callback's
  // copy of the pointer keeps them alive until then.
  auto o = std::make_shared<AutoplayOptions>();
  auto* cmd = app.add_subcommand(
      "autoplay", "play a mission, a free map or free mode headlessly with the autopilot");
  auto* mission = cmd->add_option("--mission", o->mission, "the mission to play, 1 to 30")
                      ->type_name("N");
  auto* freeMap = cmd->add_option("--free-map", o->freeMap, "the free map to play, 1 to 3")
                      ->type_name("N");
  auto* freeMode = cmd->add_flag("--free-mode", o->freeMode, "drive freely, with no route");
  // CLI11 applies an exclusion in both directions, so these three calls cover all three pairs.
  mission->excludes(freeMap)->excludes(freeMode);
  freeMap->excludes(freeMode);
  cmd->add_option("--stops", o->stops, "free map: how many stops make the run, 1 to 1000")
      ->type_name("K")
      ->capture_default_str();
  cmd->add_option("--seconds", o->seconds, "free mode: how long to drive, up to 3600")
      ->type_name("T")
      ->capture_default_str();
  cmd->add_flag("--json", o->json, "print the result as one JSON object");
  cmd->add_option("--trace", o->trace, "write the drive to this CSV file, a row per physics step")
      ->type_name("FILE.csv");
  cmd->add_flag("--unlock", o->unlock,
                "open a locked choice first (for a free map: open and buy it) as play would");
  cmd->callback([&options, o] {
    if (o->mission.empty() && o->freeMap.empty() && !o->freeMode)
      throw CLI::RequiredError("one of --mission, --free-map or --free-mode");
    options.exitCode = autoplay(options, requestOf(*o), o->json, o->trace);
  });
}

}  // namespace citybus
