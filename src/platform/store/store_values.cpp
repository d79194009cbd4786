/*
 * Holds the store's values in a hash map and lists the entries changed since the last commit. A
 * tracked change lists its entry once, however often the key is written; the committer walks the
 * list with `forEachPending` and then calls `committed`.
 */
#include "platform/store_values.h"

#include <algorithm>
#include <charconv>

namespace citybus::store_values {

using Type = KeyValueStore::Type;

const Slot* Values::find(std::string_view key) const {
  auto it = map_.find(key);
  return it == map_.end() || !it->second.present ? nullptr : &it->second;
}

Slot& Values::write(std::string_view key, Type type, bool track) {
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), Slot{}).first;
  Slot& slot = it->second;
  slot.type = type;
  // Writing a key whose deletion is pending revives it: the entry is already listed, and the
  // commit now sees a value.
  slot.present = true;
  if (track && !slot.dirty) {
    slot.dirty = true;
    dirty_.push_back(&*it);
  }
  return slot;
}

void Values::remove(std::string_view key, bool track) {
  auto it = map_.find(key);
  if (it == map_.end() || !it->second.present) return;
  if (!track) {
    map_.erase(it);
    return;
  }
  // Kept until the commit, which deletes the row and then the entry.
  Slot& slot = it->second;
  slot.present = false;
  slot.s.clear();
  if (!slot.dirty) {
    slot.dirty = true;
    dirty_.push_back(&*it);
  }
}

void Values::removeAll(bool track) {
  map_.clear();
  dirty_.clear();
  // Entries written after this are listed as usual, so the commit must empty the table before it
  // writes them.
  clearAll_ = track;
}

void Values::clear() {
  map_.clear();
  dirty_.clear();
  clearAll_ = false;
}

void Values::committed() {
  for (Map::value_type* entry : dirty_) {
    entry->second.dirty = false;
    // Erased through an iterator, as the key passed to `find` lives in the very node that goes.
    if (!entry->second.present) map_.erase(map_.find(entry->first));
  }
  dirty_.clear();
  clearAll_ = false;
}

std::vector<KeyValueStore::Entry> Values::entries() const {
  std::vector<KeyValueStore::Entry> list;
  for (const auto& [key, slot] : map_) {
    if (!slot.present) continue;
    std::string text;
    switch (slot.type) {
      case Type::Int: text = std::to_string(slot.i); break;
      case Type::Float: {
        char digits[32];
        // The shortest digits that read back as the same float: 0.1f gives "0.1".
        auto end = std::to_chars(digits, digits + sizeof digits, slot.f).ptr;
        text.assign(digits, end);
        break;
      }
      case Type::String: text = slot.s; break;
    }
    list.push_back({key, slot.type, std::move(text)});
  }
  std::sort(list.begin(), list.end(),
            [](const KeyValueStore::Entry& a, const KeyValueStore::Entry& b) { return a.key < b.key; });
  return list;
}

}  // namespace citybus::store_values
