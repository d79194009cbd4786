#pragma once
// The device's local date and time as 100-nanosecond ticks since 1 January of year 1, 00:00,
// and the day number derived from it. One per engine (`engine.service<LocalClock>()`); tests
// hold it at a chosen moment.

#include <chrono>
#include <cstdint>
#include <optional>

namespace citybus {

class LocalClock {
 public:
  static constexpr int64_t kTicksPerSecond = 10'000'000;
  static constexpr int64_t kTicksPerDay = 864'000'000'000;

  // The held moment, or else the device's local time now.
  int64_t ticks() const;
  // Whole days since 1 January of year 1 in local time; a day begins at local midnight.
  int dayNumber() const { return static_cast<int>(ticks() / kTicksPerDay); }

  // Holds the clock at `ticks` until released.
  void hold(int64_t ticks) { held_ = ticks; }
  void release() { held_.reset(); }

  // The device's local time at `moment`, in ticks.
  static int64_t localTicks(std::chrono::system_clock::time_point moment);

 private:
  std::optional<int64_t> held_;
};

}  // namespace citybus
