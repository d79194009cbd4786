#pragma once
// The save store's frame log: each frame's writes appended as one checksummed record to a plain
// file beside the store, so that the end-of-frame commit is a single write call and a killed
// process keeps every frame it logged. The writer thread folds the records into SQLite and
// makes them durable there; a store opening after a crash folds what the log still holds.
//
// Two files take turns: the main thread appends to one while the writer thread, having folded
// the other to its end, empties it. The main thread never waits for the disk or for the writer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store_value.h"

namespace citybus::store_log {

// One change of a record. Views point into the record's bytes.
struct Op {
  enum class Kind : uint8_t { Clear, Set, Remove };
  Kind kind = Kind::Set;
  StoreValueType type = StoreValueType::Int;
  std::string_view key;
  int i = 0;
  float f = 0;
  std::string_view s;
};

// Builds one record in a buffer that keeps its capacity from frame to frame.
class RecordWriter {
 public:
  void begin(uint64_t sequence);
  void clear();
  void set(std::string_view key, StoreValueType type, int i, float f, std::string_view s);
  void remove(std::string_view key);
  // The finished record.
  std::string_view end();

 private:
  std::string bytes_;
};

struct Record {
  uint64_t sequence = 0;
  std::string_view payload;
};

// The complete, intact records at the start of `bytes`, in order; reading stops at the first
// torn or damaged one (the tail of a write cut short).
std::vector<Record> parse(std::string_view bytes);

// Takes the next change off the front of `payload`; false at its end, or with `malformed` set
// when what is left is not a change.
bool nextOp(std::string_view& payload, Op& op, bool& malformed);

// Calls `apply` for each change of a record's payload; false when the payload is malformed.
template <class F>
bool forEachOp(std::string_view payload, F&& apply) {
  Op op;
  bool malformed = false;
  while (nextOp(payload, op, malformed)) apply(op);
  return !malformed;
}

// The two log files of one store, locked for the process that opened them.
class FrameLog {
 public:
  enum class Opened { Yes, HeldElsewhere, Failed };
  // Opens (creating) the files beside `storePath`.
  static Opened open(const std::string& storePath, std::unique_ptr<FrameLog>& log,
                     std::string& why);
  ~FrameLog();

  // The paths of the two files of a store.
  static std::string filePath(const std::string& storePath, int n);

  // Everything both files hold, for folding at open (before any append).
  std::string readAllAtOpen(std::string& why);
  // Empties both files; at open, once what they held is folded, and at close.
  bool truncateAll(std::string& why);

  // Main thread: appends one record; false, with nothing appended, when the write failed.
  bool append(std::string_view record, std::string& why);

  // Writer thread: the bytes appended since the last take, oldest first, in `bytes`. Once they
  // are folded, done() empties a file that the main thread has left.
  bool take(std::string& bytes, std::string& why);
  void done();

 private:
  FrameLog() = default;

  int fds_[2] = {-1, -1};
  std::mutex mutex_;
  // Guarded by mutex_: the file the main thread appends to, and the end of each file's data.
  int current_ = 0;
  uint64_t written_[2] = {0, 0};
  // The writer thread's own: how far each file is folded, how far the last take reached, and
  // the file the main thread has left, which the last take read to its end.
  uint64_t folded_[2] = {0, 0};
  uint64_t takenTo_[2] = {0, 0};
  int leftFile_ = -1;
};

}  // namespace citybus::store_log
