#pragma once
// Numbers from the command line, checked with messages in words ("--mission must be 1 to 30").
// Each throws CLI::ValidationError, which the command reports as a usage error.

#include <cstdint>
#include <string>

namespace citybus {

// A whole number from `low` to `high`.
int wholeNumberIn(const std::string& option, const std::string& text, int low, int high);
// A seed: a whole number from 0 to the largest 64-bit one.
uint64_t seedFrom(const std::string& option, const std::string& text);
// A number of seconds above 0 and at most `most`.
float secondsUpTo(const std::string& option, const std::string& text, float most);

}  // namespace citybus
