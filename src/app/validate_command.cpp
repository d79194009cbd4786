#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/play_report.h"
#include "autopilot/playthrough.h"
#include "catalogue/game_configs.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {

struct Run {
  PlayRequest request;
  PlayResult result;
};

// Plays one choice on a scratch profile that lives in memory only.
PlayResult playOnScratch(const AppOptions& app, const PlayRequest& request,
                         TerminalStatus& status, const std::string& prefix) {
  EngineOptions eo;
  eo.contentDir = app.contentDir;
  eo.seed = app.seed;
  Engine engine(eo);
  registerGameTypes(engine.types());
  Playthrough play(engine);
  if (auto refusal = play.prepare(request)) {
    PlayResult r;
    r.name = identifierOf(request);
    r.result = *refusal;
    return r;
  }
  std::string name = identifierOf(request);
  return play.run(request, [&](const PlayProgress& p) {
    status.show(prefix + progressLine(name, p));
  });
}

std::string bar(size_t done, size_t total) {
  const size_t width = 24;
  size_t filled = total ? done * width / total : width;
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total) + "  ";
}

int runValidate(const AppOptions& app, int freeMapStops, bool verbose) {
  log::setEcho(verbose);
  std::vector<Run> runs;
  for (int m = 1; m <= static_cast<int>(GameConfigs::Levels.size()); ++m)
    runs.push_back({{PlayRequest::Kind::Mission, m, 0, 0, true}, {}});
  for (int f = 1; f <= static_cast<int>(GameConfigs::FreeMaps.size()); ++f)
    runs.push_back({{PlayRequest::Kind::FreeMap, f, freeMapStops, 0, true}, {}});

  auto began = std::chrono::steady_clock::now();
  TerminalStatus status;
  for (size_t i = 0; i < runs.size(); ++i)
    runs[i].result = playOnScratch(app, runs[i].request, status, bar(i, runs.size()));
  status.clear();
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  int failed = 0;
  std::printf("%-10s %-8s %10s %10s %10s  %s\n", "run", "stops", "time limit", "time used",
              "margin", "result");
  for (const Run& r : runs) {
    const PlayResult& p = r.result;
    failed += !p.success;
    char stops[16];
    std::snprintf(stops, sizeof stops, "%d/%d", p.stops, p.stopsWanted);
    float used = static_cast<float>(p.gameSeconds);
    std::printf("%-10s %-8s %10s %10s %10s  %s\n", identifierOf(r.request).c_str(), stops,
                clockText(p.timeLimit).c_str(), clockText(used).c_str(),
                clockText(p.timeLeft).c_str(), p.result.c_str());
  }
  std::printf("%zu runs, %d failed, in %.1f s\n", runs.size(), failed, wall);
  return failed ? 1 : 0;
}

}  // namespace

void addValidateCommand(CLI::App& app, AppOptions& options) {
  auto stops = std::make_shared<int>(10);
  auto verbose = std::make_shared<bool>(false);
  auto* cmd = app.add_subcommand(
      "validate", "play every mission and free map headlessly on a scratch profile");
  cmd->add_option("--free-map-stops", *stops, "stops to reach on each free map")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_flag("--verbose", *verbose, "show the game's log");
  cmd->callback([&options, stops, verbose] {
    options.exitCode = runValidate(options, *stops, *verbose);
  });
}

}  // namespace citybus
