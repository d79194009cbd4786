#pragma once
// Benchmarks report their cost as a ratio to a baseline measured in the same run, so the
// figure means the same on a fast and a slow machine, and print it beside its goal.

#include <benchmark/benchmark.h>

#include <chrono>

#include "figures.h"

namespace bench {

template <class F>
double nanosFor(F&& f, int calls) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration of the benchmark runs a stretch of `stretch` calls of `subject`, then (with
// the benchmark's own clock paused) as many of `baseline`, so that changes in the machine's
// load fall on both alike. Reports the time per call of each (`ns`, `baseline_ns`), their
// ratio and the ratio's verdict against `goal`.
template <class Subject, class Baseline>
double runAgainst(benchmark::State& state, Subject&& subject, Baseline&& baseline, int stretch,
                  Goal goal) {
  nanosFor(subject, stretch);  // warm up both before anything counts
  nanosFor(baseline, stretch);
  double subjectNs = 0, baselineNs = 0;
  for (auto _ : state) {
    subjectNs += nanosFor(subject, stretch);
    state.PauseTiming();
    baselineNs += nanosFor(baseline, stretch);
    state.ResumeTiming();
  }
  double calls = static_cast<double>(state.iterations()) * stretch;
  double ratio = subjectNs / baselineNs;
  state.SetItemsProcessed(static_cast<int64_t>(calls));
  state.counters["ns"] = subjectNs / calls;
  state.counters["baseline_ns"] = baselineNs / calls;
  state.counters["ratio"] = ratio;
  state.SetLabel(verdict("ratio", ratio, goal));
  return ratio;
}

}  // namespace bench
