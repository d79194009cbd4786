#pragma once
// What the game takes from text a server sent, held to what it may hold: the text without the
// white space around it, a number read from the whole of it, and a name for an analytics
// event that a server cannot make arbitrarily long or strange.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace citybus {

// The text without the spaces, tabs and line breaks around it.
std::string_view trimmedText(std::string_view text);

// The whole text (the white space around it aside) read as a finite decimal number, or
// nothing when any of it is not part of one ("3 apples" is not 3).
std::optional<float> wholeNumber(std::string_view text);

// At most this many characters of a store address name its analytics event.
constexpr size_t kMaxEventName = 100;

// The first kMaxEventName visible ASCII characters of `text`; spaces, control characters and
// other bytes are left out.
std::string analyticsEventName(std::string_view text);

}  // namespace citybus
