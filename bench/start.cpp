// Starting the command, as whole processes. `citybus --help` against a program that links only
// the engine (bench/baseline_programs/engine_only.cpp), in alternating stretches: the goal is at
// most 2x, which leaves no room for loading the window's libraries. And `citybus autoplay
// --mission 1` on a new profile each time, as at a player's first start: the mission's game
// time over the process's real time, median of 5 runs, at least 2000x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "../tests/support/citybus_process.h"
#include "../tests/support/temp_dir.h"
#include "report.h"

namespace {

void HelpAgainstAnEngineOnlyProgram(benchmark::State& state) {
  TempDir streams;
  bench::runAgainst(
      state, [&] { runCitybusAt(CITYBUS_BINARY, streams.path(), {"--help"}); },
      [&] { runCitybusAt(ENGINE_ONLY_BINARY, streams.path(), {}); }, 10, bench::atMost(2));
}
BENCHMARK(HelpAgainstAnEngineOnlyProgram)->Iterations(5)->Unit(benchmark::kMillisecond);

void MissionOneOnANewProfile(benchmark::State& state) {
  bench::Samples factors;
  for (auto _ : state) {
    state.PauseTiming();
    TempDir streams, data;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    Outcome o = runCitybusAt(CITYBUS_BINARY, streams.path(),
                             {"--data-dir", data.path(), "autoplay", "--mission", "1", "--json"});
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto run = nlohmann::json::parse(o.out, nullptr, false);
    if (o.status != 0 || run.is_discarded() || run.value("result", "") != "won") {
      state.SkipWithError(("mission 1 was not won: " + o.out + o.err).c_str());
      return;
    }
    factors.add(run["time_driven"].get<double>() / real);
  }
  double median = factors.percentile(0.5);
  state.counters["real_time_factor"] = median;
  state.SetLabel(bench::verdict("real-time factor", median, bench::atLeast(2000)));
}
BENCHMARK(MissionOneOnANewProfile)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
