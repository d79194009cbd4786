#pragma once
// The one seeded generator through which all randomness goes, so that a run can be repeated.
// The distributions are our own (the standard library's differ between implementations).

#include <cstdint>

namespace citybus {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  uint64_t next();
  // A whole number in [lo, hiExclusive); lo when the range is empty.
  int range(int lo, int hiExclusive);
  // A number in [lo, hi].
  float range(float lo, float hi);
  // A number in [0, 1).
  float value();

 private:
  uint64_t seed_ = 1;
  uint64_t state_[4] = {};
};

}  // namespace citybus
