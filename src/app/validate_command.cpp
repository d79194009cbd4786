/*
 * Plays the requests that everyChoice returns and prints a table row for each. The command's
 * callback checks the two numbers, then runValidate checks the content, hands the requests to
 * playAll and sums up the results. The outcome travels back as an exit code in the shared
 * AppOptions.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/play_report.h"
#include "app/usage.h"
#include "playing/validation.h"
#include "game_types/game_types.h"
#include "platform/engine.h"

namespace citybus {

namespace {

// The help texts below repeat both limits as plain text, so they must change together.
constexpr int kMostStops = 1000;
constexpr int kMostJobs = 256;

std::string bar(size_t done, size_t total) {
  const size_t width = 24;
  // Rounds down: 3 of 10 gives 3 * 24 / 10 = 7 marks and 17 dots. A total of 0 shows a full bar
  // instead of dividing by zero. done must not exceed total, or width - filled would wrap.
  size_t filled = total ? done * width / total : width;
  return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "] " +
         std::to_string(done) + "/" + std::to_string(total) + "  ";
}

int runValidate(const AppOptions& app, int freeMapStops, int jobs) {
  if (auto why = contentProblem(app)) {
    std::fprintf(stderr, "citybus validate: %s\n", why->c_str());
    return kContentError;
  }
  const std::vector<PlayRequest> requests = everyChoice(freeMapStops);
  ValidationOptions options;
  options.contentDir = app.contentDir;
  options.seed = app.seed;
  options.deviceOS = app.deviceOS;
  options.deviceMemoryMB = app.deviceMemoryMB;
  options.jobs = jobs;
  options.prepare = [](Engine& engine) { registerGameTypes(engine.types()); };

  auto began = std::chrono::steady_clock::now();
  std::vector<PlayResult> results;
  {
    // Every run of a broken content meets the same fault: it is printed once.
    TerminalStatus status(true);
    results =
        playAll(requests, options, [&](size_t done, const PlayRequest& r, const PlayProgress& p) {
          status.show(bar(done, requests.size()) + progressLine(displayName(r), p));
        });
  }
  double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  int failed = 0;
  bool contentFault = false;
  std::printf("%-10s %-8s %10s %10s %10s  %s\n", "run", "stops", "time limit", "time used",
              "margin", "result");
  // Results are matched to requests by index alone, so playAll must return one for each request,
  // in the same order.
  for (size_t i = 0; i < requests.size(); ++i) {
    const PlayResult& p = results[i];
    failed += !p.success;
    contentFault |= p.fault == PlayResult::Fault::Content;
    char stops[16];
    std::snprintf(stops, sizeof stops, "%d/%d", p.stops, p.stopsWanted);
    float used = static_cast<float>(p.gameSeconds);
    std::string result = p.result + (p.reason.empty() ? "" : ": " + p.reason);
    std::printf("%-10s %-8s %10s %10s %10s  %s\n", identifierOf(requests[i]).c_str(), stops,
                clockText(p.timeLimit).c_str(), clockText(used).c_str(),
                clockText(p.timeLeft).c_str(), result.c_str());
  }
  std::printf("%zu runs, %d failed, in %.1f s\n", requests.size(), failed, wall);
  // A content fault outranks failed runs: one such result decides the exit code, whatever the
  // others did.
  if (contentFault) return kContentError;
  return failed ? kNotDone : kDone;
}

}  // namespace

void addValidateCommand(CLI::App& app, AppOptions& options) {
  auto stops = std::make_shared<std::string>("10");
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1 job; 300 threads
  // would become 256.
  auto jobs = std::make_shared<std::string>(
      std::to_string(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{kMostJobs})));
  auto* cmd = app.add_subcommand(
      "validate", "play every mission and free map headlessly on a scratch profile");
  cmd->add_option("--free-map-stops", *stops, "stops to reach on each free map, 1 to 1000")
      ->type_name("K")
      ->capture_default_str();
  cmd->add_option("--jobs", *jobs,
                  "how many runs play at once, 1 to 256 (default: the machine's cores)")
      ->type_name("N")
      ->capture_default_str();
  // The callback runs at parsing, after this function has returned. The copied shared pointers
  // keep the option texts alive until then, while options is held by reference and must still
  // exist.
  cmd->callback([&options, stops, jobs] {
    int freeMapStops = wholeNumberIn("--free-map-stops", *stops, 1, kMostStops);
    int parallel = wholeNumberIn("--jobs", *jobs, 1, kMostJobs);
    options.exitCode = runValidate(options, freeMapStops, parallel);
  });
}

}  // namespace citybus
