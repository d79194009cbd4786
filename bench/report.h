#pragma once
// Benchmarks report their cost as a ratio to a baseline measured in the same run, so the
// figure means the same on a fast and a slow machine, and print it beside its goal:
// "ratio 1.08, goal <= 2". A figure on the wrong side of its goal says "missed".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Goal {
  enum class Bound { AtMost, AtLeast };
  Bound bound;
  double value;

  bool met(double figure) const { return bound == Bound::AtMost ? figure <= value : figure >= value; }
};

inline Goal atMost(double value) { return {Goal::Bound::AtMost, value}; }
inline Goal atLeast(double value) { return {Goal::Bound::AtLeast, value}; }

// "ratio 1.08, goal <= 2" or, with a unit, "p99 0.12 ms, goal <= 0.1 ms, missed".
inline std::string verdict(const char* what, double figure, Goal goal, const char* unit = "") {
  const char* space = *unit ? " " : "";
  char text[128];
  std::snprintf(text, sizeof text, "%s %.3g%s%s, goal %s %g%s%s%s", what, figure, space, unit,
                goal.bound == Goal::Bound::AtMost ? "<=" : ">=", goal.value, space, unit,
                goal.met(figure) ? "" : ", missed");
  return text;
}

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

// Times of single calls, for figures whose tail matters as much as their mean.
class Samples {
 public:
  void reserve(size_t n) { nanos_.reserve(n); }
  void add(double nanos) { nanos_.push_back(nanos); }
  double mean() const {
    double sum = 0;
    for (double n : nanos_) sum += n;
    return nanos_.empty() ? 0 : sum / static_cast<double>(nanos_.size());
  }
  // The smallest sample that `fraction` of the samples do not exceed (nearest rank).
  double percentile(double fraction) {
    if (nanos_.empty()) return 0;
    size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(nanos_.size())));
    size_t index = std::clamp<size_t>(rank, 1, nanos_.size()) - 1;
    std::nth_element(nanos_.begin(), nanos_.begin() + static_cast<std::ptrdiff_t>(index), nanos_.end());
    return nanos_[index];
  }

 private:
  std::vector<double> nanos_;
};

}  // namespace bench
