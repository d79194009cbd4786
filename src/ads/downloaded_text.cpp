/*
 * Turns server text into a trimmed view, a number or a short ASCII name; unsuitable input gives an
 * empty result instead of an error.
 */
#include "ads/downloaded_text.h"

#include <charconv>
#include <cmath>

namespace citybus {

namespace {
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
}  // namespace

std::string_view trimmedText(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // This is a view into the caller's characters and must not outlive them.
  return text;
}

std::optional<float> wholeNumber(std::string_view text) {
  text = trimmedText(text);
  if (text.empty()) return std::nullopt;
  float value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // "1e3" gives 1000; "12a" stops before the "a", so `at` is not `end`; "inf" parses but is not
  // finite.
  if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string analyticsEventName(std::string_view text) {
  std::string name;
  for (char c : text) {
    // The limit counts characters kept, not characters read.
    if (name.size() == kMaxEventName) break;
    if (c > 0x20 && c < 0x7f) name += c;
  }
  return name;
}

}  // namespace citybus
