#include "app/usage.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace citybus {

namespace {

// Reads all of `text` as a number; false for anything else (a sign, a space, a unit).
template <class T>
bool readAll(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

}  // namespace

int wholeNumberIn(const std::string& option, const std::string& text, int low, int high) {
  long long value = 0;
  if (!readAll(text, value) || value < low || value > high)
    throw CLI::ValidationError(option + " must be " + std::to_string(low) + " to " +
                               std::to_string(high) + ", not \"" + text + "\"");
  return static_cast<int>(value);
}

uint64_t seedFrom(const std::string& option, const std::string& text) {
  uint64_t value = 0;
  // from_chars takes no sign for an unsigned type, so "-1" is refused rather than wrapped.
  if (!readAll(text, value))
    throw CLI::ValidationError(option + " must be a whole number from 0 to " +
                               std::to_string(std::numeric_limits<uint64_t>::max()) + ", not \"" +
                               text + "\"");
  return value;
}

float secondsUpTo(const std::string& option, const std::string& text, float most) {
  double value = 0;
  if (!readAll(text, value) || !std::isfinite(value) || value <= 0 || value > most) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", most);
    throw CLI::ValidationError(option + " must be a number of seconds above 0 and at most " +
                               limit + ", not \"" + text + "\"");
  }
  return static_cast<float>(value);
}

}  // namespace citybus
