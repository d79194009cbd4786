/*
 * Decodes UTF-8 one sequence at a time. decodeUtf8At does the checking; firstBadUtf8 stops at the
 * first length of 0, while decodeUtf8 substitutes and goes on.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace citybus {

size_t decodeUtf8At(std::string_view s, size_t at, char32_t& codePoint) {
  auto c = static_cast<unsigned char>(s[at]);
  if (c < 0x80) {
    codePoint = c;
    return 1;
  }
  size_t more = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
  if (more == 0 || at + more >= s.size()) return 0;
  // Keeps the lead byte's payload bits: for C3 A9 that is 3, and the loop makes it 3 << 6 | 0x29 =
  // 0xE9.
  uint32_t cp = c & (0x3F >> more);
  for (size_t k = 1; k <= more; ++k) {
    auto d = static_cast<unsigned char>(s[at + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Two-byte overlong forms need no test here, as leads C0 and C1 were refused above.
  if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp < 0xE000))
    return 0;
  codePoint = cp;
  return more + 1;
}

size_t firstBadUtf8(std::string_view s) {
  char32_t cp;
  for (size_t i = 0; i < s.size();) {
    size_t n = decodeUtf8At(s, i, cp);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  char32_t cp;
  for (size_t i = 0; i < s.size();) {
    size_t n = decodeUtf8At(s, i, cp);
    out.push_back(n ? cp : U'\uFFFD');
    // Moving on by one byte means a cut-off E2 82 yields two replacements.
    i += n ? n : 1;
  }
  return out;
}

}  // namespace citybus
