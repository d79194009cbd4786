#pragma once
// Counts the syncs this test program makes while a SyncCount lives: every fsync and fdatasync,
// SQLite's among them, since the definitions beside this header stand in front of the C
// library's.

class SyncCount {
 public:
  SyncCount();
  ~SyncCount();
  SyncCount(const SyncCount&) = delete;
  SyncCount& operator=(const SyncCount&) = delete;

  int count() const;
};
