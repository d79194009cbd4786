/*
 * Turns a system-clock moment into local ticks: the zone's offset and the shift to year 1 are
 * added to the whole seconds, and the part below a second is put back last.
 */
#include "profile/local_clock.h"

#include <ctime>

namespace citybus {

namespace {
// Seconds from 1 January of year 1 to 1 January 1970, in the proleptic Gregorian calendar.
constexpr int64_t kSecondsBeforeUnixEpoch = 62'135'596'800;
}  // namespace

int64_t LocalClock::ticks() const {
  return held_ ? *held_ : localTicks(std::chrono::system_clock::now());
}

int64_t LocalClock::localTicks(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Rounding down rather than toward zero keeps the fraction non-negative for moments before 1970
  // too.
  const auto whole = floor<seconds>(moment);
  const std::time_t utc = system_clock::to_time_t(whole);
  std::tm local{};
  localtime_r(&utc, &local);
  const int64_t localSeconds = whole.time_since_epoch().count() + local.tm_gmtoff;
  const int64_t fraction =
      duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(moment - whole).count();
  return (localSeconds + kSecondsBeforeUnixEpoch) * kTicksPerSecond + fraction;
}

}  // namespace citybus
