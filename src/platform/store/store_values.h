#pragma once
// The save store's values in memory: every key with its typed value, and the keys written since
// the last commit, so that a commit writes only what changed.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/store.h"

namespace citybus::store_values {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Slot {
  KeyValueStore::Type type = KeyValueStore::Type::Int;
  // False while the key's deletion waits for the commit.
  bool present = true;
  bool dirty = false;
  int i = 0;
  float f = 0;
  std::string s;
};

using Map = std::unordered_map<std::string, Slot, StringHash, std::equal_to<>>;

class Values {
 public:
  // A present key's slot, or null.
  const Slot* find(std::string_view key) const;
  // The slot to write a value of `type` into; `track` marks it for the next commit.
  Slot& write(std::string_view key, KeyValueStore::Type type, bool track);
  void remove(std::string_view key, bool track);
  void removeAll(bool track);
  // Loading: replaces or adds a committed value.
  void put(std::string key, Slot slot) { map_.insert_or_assign(std::move(key), std::move(slot)); }
  void clear();

  bool hasPending() const { return clearAll_ || !dirty_.empty(); }
  bool clearsAll() const { return clearAll_; }
  // Calls `row(key, slot)` for every key written since the last commit.
  template <class F>
  bool forEachPending(F&& row) const {
    for (const Map::value_type* entry : dirty_)
      if (!row(entry->first, entry->second)) return false;
    return true;
  }
  // Once they are committed: nothing is pending, and deleted keys go.
  void committed();

  std::vector<KeyValueStore::Entry> entries() const;

 private:
  Map map_;
  // The keys written since the last commit; their nodes stay put while the map grows.
  std::vector<Map::value_type*> dirty_;
  bool clearAll_ = false;
};

}  // namespace citybus::store_values
