#pragma once
// UTF-8, read strictly: overlong forms, surrogates and code points past U+10FFFF are malformed.

#include <cstddef>
#include <string>
#include <string_view>

namespace citybus {

// The code point starting at byte `at` and its length in bytes; a length of 0 when the bytes
// there are not well-formed UTF-8.
size_t decodeUtf8At(std::string_view s, size_t at, char32_t& codePoint);

// The position of the first malformed byte, or npos when all of `s` is UTF-8.
size_t firstBadUtf8(std::string_view s);

// The code points of `s`; each malformed byte reads as U+FFFD.
std::u32string decodeUtf8(std::string_view s);

}  // namespace citybus
