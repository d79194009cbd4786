#pragma once
// Finds, in one pass over a text, the best-ranked of many keys that occurs in it: an
// Aho-Corasick automaton over the keys' bytes, built once per table. For valid UTF-8, a key
// occurs in the bytes exactly when it occurs in the text's characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace citybus {

class KeyMatcher {
 public:
  KeyMatcher() = default;
  // Keys ranked by their position: the first one is the best. Empty keys never match.
  explicit KeyMatcher(const std::vector<std::string_view>& keys);

  // The position of the best-ranked key that occurs in `text`, or -1 when none does.
  int best(std::string_view text) const;

 private:
  static constexpr int32_t kNone = INT32_MAX;

  int classes_ = 1;          // byte classes: 0 for bytes that no key holds
  uint16_t classOf_[256] = {};
  // While building: node × class → node, complete (a DFA), and per node the best key ending
  // there or at a suffix of it.
  std::vector<int32_t> next_;
  std::vector<int32_t> best_;
  // What the scan reads: per node a row of its best and its edges to the other rows.
  std::vector<int32_t> scan_;
};

// Where one key occurs in a text, left to right and without overlaps, as replaceAll finds it:
// found once, so that putting in the key's value for another language needs no search.
class KeyPlaces {
 public:
  KeyPlaces() = default;
  KeyPlaces(std::string_view text, std::string_view key);
  // `text` (the one the places were found in) with `value` in each place of the key, into
  // `out`, whose memory is reused; what replaceAll(out, text, key, value) gives.
  void fill(std::string& out, std::string_view text, std::string_view value) const;

 private:
  std::vector<uint32_t> at_;
  uint32_t keyLength_ = 0;
};

// `text` with every occurrence of `key` replaced by `value`, from left to right; the
// replacements themselves are not searched again.
std::string replaceAll(std::string_view text, std::string_view key, std::string_view value);
// The same into `out`, whose memory is reused.
void replaceAll(std::string& out, std::string_view text, std::string_view key,
                std::string_view value);

}  // namespace citybus
