#include "localisation/key_matcher.h"

#include <algorithm>

namespace citybus {

KeyMatcher::KeyMatcher(const std::vector<std::string_view>& keys) {
  for (std::string_view key : keys)
    for (unsigned char c : key)
      if (classOf_[c] == 0) classOf_[c] = static_cast<uint16_t>(classes_++);

  // The trie, with -1 for missing edges.
  auto addNode = [this] {
    next_.insert(next_.end(), classes_, -1);
    best_.push_back(kNone);
    return static_cast<int32_t>(best_.size() - 1);
  };
  addNode();
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].empty()) continue;
    int32_t node = 0;
    for (unsigned char c : keys[k]) {
      int32_t& edge = next_[static_cast<size_t>(node) * classes_ + classOf_[c]];
      if (edge < 0) {
        int32_t made = addNode();  // may move next_, so the edge is found again
        next_[static_cast<size_t>(node) * classes_ + classOf_[c]] = made;
        node = made;
      } else {
        node = edge;
      }
    }
    best_[node] = std::min(best_[node], static_cast<int32_t>(k));
  }

  // Breadth first, each node's missing edges follow its failure link, which is shallower and
  // so complete already; a node's best takes in its failure link's.
  std::vector<int32_t> fail(best_.size(), 0);
  std::vector<int32_t> queue;
  queue.reserve(best_.size());
  for (int c = 0; c < classes_; ++c) {
    int32_t& edge = next_[c];
    if (edge < 0) edge = 0;
    else queue.push_back(edge);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    int32_t u = queue[head];
    for (int c = 0; c < classes_; ++c) {
      size_t at = static_cast<size_t>(u) * classes_ + c;
      int32_t via = next_[static_cast<size_t>(fail[u]) * classes_ + c];
      if (next_[at] < 0) {
        next_[at] = via;
      } else {
        int32_t v = next_[at];
        fail[v] = via;
        best_[v] = std::min(best_[v], best_[via]);
        queue.push_back(v);
      }
    }
  }

  // The scan reads one row per byte: a node's best, then its edges, stored as the offsets of
  // their rows, so that a step is one load with no multiplication.
  const size_t stride = static_cast<size_t>(classes_) + 1;
  scan_.resize(best_.size() * stride);
  for (size_t n = 0; n < best_.size(); ++n) {
    scan_[n * stride] = best_[n];
    for (int c = 0; c < classes_; ++c)
      scan_[n * stride + 1 + c] = next_[n * classes_ + c] * static_cast<int32_t>(stride);
  }
  next_.clear();
  next_.shrink_to_fit();
  best_.clear();
  best_.shrink_to_fit();
}

int KeyMatcher::best(std::string_view text) const {
  if (scan_.empty()) return -1;
  const int32_t* table = scan_.data();
  int32_t found = kNone;
  int32_t row = 0;
  for (unsigned char c : text) {
    row = table[row + 1 + classOf_[c]];
    found = std::min(found, table[row]);
  }
  return found == kNone ? -1 : found;
}

void replaceAll(std::string& out, std::string_view text, std::string_view key,
                std::string_view value) {
  out.clear();
  size_t start = 0;
  if (!key.empty())
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, start)) {
      out.append(text, start, at - start);
      out.append(value);
      start = at + key.size();
    }
  out.append(text, start);
}

KeyPlaces::KeyPlaces(std::string_view text, std::string_view key)
    : keyLength_(static_cast<uint32_t>(key.size())) {
  if (key.empty()) return;
  for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + key.size()))
    at_.push_back(static_cast<uint32_t>(at));
}

void KeyPlaces::fill(std::string& out, std::string_view text, std::string_view value) const {
  out.clear();
  size_t start = 0;
  for (uint32_t at : at_) {
    out.append(text, start, at - start);
    out.append(value);
    start = at + keyLength_;
  }
  out.append(text, start);
}

std::string replaceAll(std::string_view text, std::string_view key, std::string_view value) {
  std::string out;
  out.reserve(text.size());
  replaceAll(out, text, key, value);
  return out;
}

}  // namespace citybus
