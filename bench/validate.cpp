// `citybus validate`'s work, every mission and free map played headlessly, with 2 jobs against
// 1 job in the same run: the figure is how many times faster two jobs are (goal: 1.8, of an
// ideal 2). And the command's peak memory as a whole process with 1, 2 and 4 jobs: the engines
// share the parsed content, the language table and the type descriptions, so each further job
// may add at most 4 MB.

#include <benchmark/benchmark.h>

#include <string>

#include "../tests/support/citybus_process.h"
#include "../tests/support/temp_dir.h"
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

void ValidateMemoryPerFurtherJob(benchmark::State& state) {
  TempDir streams;
  const int jobs[] = {1, 2, 4};
  double mb[3] = {};
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      Outcome o = runCitybusAt(CITYBUS_BINARY, streams.path(),
                               {"validate", "--jobs", std::to_string(jobs[i])});
      if (o.status != 0) {
        state.SkipWithError(("validate failed: " + o.out + o.err).c_str());
        return;
      }
      mb[i] = static_cast<double>(o.maxResidentKb) / 1024;
    }
  }
  const double perJob = (mb[2] - mb[0]) / (jobs[2] - jobs[0]);
  state.counters["mb_1_job"] = mb[0];
  state.counters["mb_2_jobs"] = mb[1];
  state.counters["mb_4_jobs"] = mb[2];
  state.counters["ratio_2_to_1"] = mb[1] / mb[0];
  state.counters["ratio_4_to_1"] = mb[2] / mb[0];
  state.counters["mb_per_further_job"] = perJob;
  state.SetLabel(bench::verdict("each further job", perJob, bench::atMost(4), "MB"));
}
BENCHMARK(ValidateMemoryPerFurtherJob)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
