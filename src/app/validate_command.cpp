#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/play_report.h"
#include "autopilot/validation.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

namespace {

std::string bar(size_t done, size_t total) {
  const size_t width = 24;
  size_t filled = total ? done * width / total : width;
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total) + "  ";
}

int runValidate(const AppOptions& app, int freeMapStops, int jobs, bool verbose) {
  log::setEcho(verbose);
  const std::vector<PlayRequest> requests = everyChoice(freeMapStops);
  ValidationOptions options;
  options.contentDir = app.contentDir;
  options.seed = app.seed;
  options.jobs = jobs;
  options.prepare = [](Engine& engine) { registerGameTypes(engine.types()); };

  auto began = std::chrono::steady_clock::now();
  TerminalStatus status;
  const std::vector<PlayResult> results =
      playAll(requests, options, [&](size_t done, const PlayRequest& r, const PlayProgress& p) {
        status.show(bar(done, requests.size()) + progressLine(identifierOf(r), p));
      });
  status.clear();
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  int failed = 0;
  std::printf("%-10s %-8s %10s %10s %10s  %s\n", "run", "stops", "time limit", "time used",
              "margin", "result");
  for (size_t i = 0; i < requests.size(); ++i) {
    const PlayResult& p = results[i];
    failed += !p.success;
    char stops[16];
    std::snprintf(stops, sizeof stops, "%d/%d", p.stops, p.stopsWanted);
    float used = static_cast<float>(p.gameSeconds);
    std::printf("%-10s %-8s %10s %10s %10s  %s\n", identifierOf(requests[i]).c_str(), stops,
                clockText(p.timeLimit).c_str(), clockText(used).c_str(),
                clockText(p.timeLeft).c_str(), p.result.c_str());
  }
  std::printf("%zu runs, %d failed, in %.1f s\n", requests.size(), failed, wall);
  return failed ? 1 : 0;
}

}  // namespace

void addValidateCommand(CLI::App& app, AppOptions& options) {
  auto stops = std::make_shared<int>(10);
  auto jobs = std::make_shared<int>(std::max(1u, std::thread::hardware_concurrency()));
  auto verbose = std::make_shared<bool>(false);
  auto* cmd = app.add_subcommand(
      "validate", "play every mission and free map headlessly on a scratch profile");
  cmd->add_option("--free-map-stops", *stops, "stops to reach on each free map")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_option("--jobs", *jobs, "how many runs play at once (default: the machine's cores)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  cmd->add_flag("--verbose", *verbose, "show the game's log");
  cmd->callback([&options, stops, jobs, verbose] {
    options.exitCode = runValidate(options, *stops, *jobs, *verbose);
  });
}

}  // namespace citybus
