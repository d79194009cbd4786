// What the benchmarks print: figures against their goals and percentiles of single calls.

#include <gtest/gtest.h>

#include <string>

#include "../../bench/figures.h"

namespace {

TEST(Verdict, NamesTheFigureAndItsGoalAndSaysWhenTheGoalIsMissed) {
  struct Case {
    const char* what;
    double figure;
    bench::Goal goal;
    const char* unit;
    const char* says;
  };
  // Figures are shown to three significant digits, so 1.662 reads 1.66 and 0.1234 reads 0.123. A
  // figure equal to its goal meets it, as 2 does for "at most 2".
  for (const Case& c : {
           Case{"ratio", 1.08, bench::atMost(2), "", "ratio 1.08, goal <= 2"},
           Case{"ratio", 2, bench::atMost(2), "", "ratio 2, goal <= 2"},
           Case{"ratio", 1.662, bench::atMost(1.3), "", "ratio 1.66, goal <= 1.3, missed"},
           Case{"ratio", 1.91, bench::atLeast(1.8), "", "ratio 1.91, goal >= 1.8"},
           Case{"ratio", 1.5, bench::atLeast(1.8), "", "ratio 1.5, goal >= 1.8, missed"},
           Case{"p99", 0.1234, bench::atMost(0.1), "ms", "p99 0.123 ms, goal <= 0.1 ms, missed"},
       }) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(bench::verdict(c.what, c.figure, c.goal, c.unit), c.says);
  }
}

TEST(Samples, PercentileIsTheNearestRankWhateverTheOrderOfTheSamples) {
  bench::Samples samples;
  // 37 and 100 share no factor, so the remainders take each value from 0 to 99 once; the first
  // samples are 1, 64 and 27.
  for (int i = 100; i >= 1; --i) samples.add((i * 37) % 100 + 1);  // 1 to 100, shuffled
  struct Case {
    double fraction;
    double value;
  };
  // 0.07 × 100 comes out slightly above 7 in doubles, so rounding it straight up would give rank
  // 8. Fraction 0 gives the smallest sample.
  for (const Case& c : {Case{0.5, 50}, Case{0.07, 7}, Case{0.99, 99}, Case{1, 100}, Case{0, 1}}) {
    SCOPED_TRACE(c.fraction);
    EXPECT_EQ(samples.percentile(c.fraction), c.value);
  }
  EXPECT_DOUBLE_EQ(samples.mean(), 50.5);
}

}  // namespace
