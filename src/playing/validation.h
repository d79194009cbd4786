#pragma once
// Plays many choices headlessly, each on an engine of its own with a scratch profile in memory,
// several at once on worker threads. Each run is what it would be alone, so the results do not
// depend on how many run side by side.

#include <functional>
#include <string>
#include <vector>

#include "playing/playthrough.h"

namespace citybus {

class Engine;

struct ValidationOptions {
  std::string contentDir;
  uint64_t seed = 1;
  // The device each run stands in for (empty or 0: the machine's own).
  std::string deviceOS;
  int deviceMemoryMB = 0;
  int jobs = 1;
  // Readies each new engine (registers the game's types).
  std::function<void(Engine&)> prepare;
};

// Every mission, then every free map with `freeMapStops` stops, all opened first.
std::vector<PlayRequest> everyChoice(int freeMapStops);

// How far the runs have come: how many are done, and the latest news of one under way.
using ValidationProgress =
    std::function<void(size_t done, const PlayRequest& request, const PlayProgress& progress)>;

// The results in the order of `requests`, played from the last to the first (put the longest
// runs last). `progress` is called from any worker, one call at a time.
std::vector<PlayResult> playAll(const std::vector<PlayRequest>& requests,
                                const ValidationOptions& options,
                                const ValidationProgress& progress = {});

}  // namespace citybus
