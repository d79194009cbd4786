// `citybus validate`'s work, every mission and free map played headlessly, with 2 jobs against
// 1 job in the same run: the figure is how many times faster two jobs are (goal: 1.8, of an
// ideal 2).

#include <benchmark/benchmark.h>

#include "playing/validation.h"
#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "report.h"

using namespace citybus;

namespace {

void ValidateTwoJobsAgainstOne(benchmark::State& state) {
  log::setEcho(log::Echo::Nothing);
  const std::vector<PlayRequest> requests = everyChoice(10);
  ValidationOptions options;
  options.contentDir = CITYBUS_CONTENT_DIR;
  options.prepare = [](Engine& engine) { registerGameTypes(engine.types()); };
  auto validate = [&](int jobs) {
    ValidationOptions o = options;
    o.jobs = jobs;
    std::vector<PlayResult> results = playAll(requests, o);
    for (const PlayResult& r : results)
      if (!r.success) state.SkipWithError(("a run failed: " + r.name + " " + r.result).c_str());
    benchmark::DoNotOptimize(results);
  };
  // The subject is the serial run and the baseline the parallel one, so that the ratio is the
  // speed-up.
  bench::runAgainst(
      state, [&] { validate(1); }, [&] { validate(2); }, 1, bench::atLeast(1.8));
}
BENCHMARK(ValidateTwoJobsAgainstOne)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
