#pragma once
// The persistent key-value store that holds the player's profile and the scene hand-over keys.
//
// Each key holds one int, float or string. A missing key reads 0, 0.0 or ""; reading a key as
// another type than it holds reads the missing value. Reads are served from memory. The writes
// of a frame are committed at the end of that frame as one SQLite transaction (WAL, not synced:
// a killed process keeps it, a power cut may not); `save()` commits and syncs before it
// returns, so what it saved survives a power cut. A file SQLite finds corrupt is logged, moved
// aside with a timestamp, and play goes on with a fresh store; a file that cannot be opened for
// another reason (no permission, a lock, a full disk) is left alone and the run goes on in
// memory, saying why. A failed commit (a full disk) is logged and retried at the next one.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/store_value.h"

namespace citybus {

class KeyValueStore : public EngineSystem {
 public:
  using Type = StoreValueType;
  // A read-only store reads a file on media it cannot write, and keeps writes in memory.
  enum class Access { ReadWrite, ReadOnly };
  struct Entry {
    std::string key;
    Type type;
    std::string value;  // as text, for listings
    bool operator==(const Entry&) const = default;
  };

  // Opens (or, to write, creates) the store file in `dataDir`; an empty `dataDir` keeps it in
  // memory.
  explicit KeyValueStore(std::string dataDir, Access access = Access::ReadWrite);
  // The file a store in `dataDir` keeps, whether or not it exists yet.
  static std::string fileIn(const std::string& dataDir);
  // The engine's store, in the engine's data folder; it commits at the end of every frame.
  explicit KeyValueStore(Engine& engine);
  ~KeyValueStore() override;

  int getInt(std::string_view key) const;
  float getFloat(std::string_view key) const;
  std::string getString(std::string_view key) const;
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);
  bool has(std::string_view key) const;
  void remove(std::string_view key);
  void removeAll();
  // Commits now and makes everything written so far durable: when it returns without a fault,
  // it is on the disk.
  void save();

  // Every key, in key order.
  std::vector<Entry> entries() const;
  // The store's file; empty for a store kept in memory.
  const std::string& path() const;
  // Whether the store is backed by its file (false in memory, read-only, or when the file could
  // not be opened or created and the run goes on in memory).
  bool isPersistent() const;
  // Whether some writes are not yet committed (between frames, or while writing fails and they
  // wait for the next commit), or the last save did not reach the disk.
  bool hasUnsavedChanges() const;
  // Why the file does not hold what was written ("cannot open \"...\" (Permission denied)"):
  // opening it failed, or the latest commit or save did; empty while the file takes every
  // write (or, read-only, while it could be read).
  const std::string& fault() const;

  // Commits the writes of this frame.
  void endOfFrame() override;
  // Saves (commits and makes durable) when the application pauses or quits.
  void applicationPaused(bool paused) override {
    if (paused) save();
  }
  void applicationQuits() override { save(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Engine* engine_ = nullptr;
};

}  // namespace citybus
