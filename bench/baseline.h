#pragma once
// Benchmarks report their cost as a ratio to a baseline measured in the same run, so the
// figure means the same on a fast and a slow machine.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <class F>
double nanosPerCall(F&& f, int calls) {
  for (int i = 0; i < calls / 10 + 1; ++i) f();  // warm up
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}

// Runs `subject` in the benchmark loop and reports, beside its time, the baseline's time per
// call and the ratio subject / baseline.
template <class Subject, class Baseline>
void runAgainst(benchmark::State& state, Subject&& subject, Baseline&& baseline, int baselineCalls) {
  double base = nanosPerCall(baseline, baselineCalls);
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) subject();
  auto t1 = std::chrono::steady_clock::now();
  double per = std::chrono::duration<double, std::nano>(t1 - t0).count() /
               static_cast<double>(state.iterations());
  state.counters["baseline_ns"] = base;
  state.counters["ratio"] = per / base;
}

}  // namespace bench
