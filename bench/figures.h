#pragma once
// What a benchmark reports: a figure beside its goal, "ratio 1.08, goal <= 2", with ", missed"
// when the figure is on the wrong side; and the times of single calls, for figures whose tail
// matters as much as their mean.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Goal {
  enum class Bound { AtMost, AtLeast };
  Bound bound;
  double value;

  bool met(double figure) const {
    return bound == Bound::AtMost ? figure <= value : figure >= value;
  }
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
    // The product is rounded down a hair first: 0.07 x 100 is 7.000000000000001 in doubles.
    double exact = fraction * static_cast<double>(nanos_.size());
    size_t rank = static_cast<size_t>(std::ceil(exact - 1e-9 * exact));
    size_t index = std::clamp<size_t>(rank, 1, nanos_.size()) - 1;
    auto at = nanos_.begin() + static_cast<std::ptrdiff_t>(index);
    std::nth_element(nanos_.begin(), at, nanos_.end());
    return nanos_[index];
  }

 private:
  std::vector<double> nanos_;
};

}  // namespace bench
