#pragma once
// The frame log an older version of the game kept beside the store (`store.db-frames0` and
// `-frames1`): each frame's writes appended as one checksummed record with a sequence number,
// folded into SQLite later. This version commits through SQLite alone; a store that opens folds
// what such a log still holds, once, and deletes it.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/store.h"
#include "platform/store_sqlite.h"

namespace citybus::store_frame_log {

// Larger than any log a run could have left (it changed files every 256 KiB once they were
// folded): such a file is not read but moved aside.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

// One change of a record. Views point into the record's bytes.
struct Op {
  enum class Kind : uint8_t { Clear, Set, Remove };
  Kind kind = Kind::Set;
  KeyValueStore::Type type = KeyValueStore::Type::Int;
  std::string_view key;
  int i = 0;
  float f = 0;
  std::string_view s;
};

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

struct Record {
  uint64_t sequence = 0;
  std::string_view payload;  // valid until the reader's next call
};

// Reads the records of one file in order, a bounded piece at a time, so that memory follows the
// largest record rather than the file.
class RecordReader {
 public:
  enum class Next { Record, End, Damaged, Failed };
  RecordReader(int fd, uint64_t size) : fd_(fd), size_(size) {}
  // The next intact record; Damaged at bytes that hold none (the tail of a write cut short),
  // after which the reader gives nothing more; Failed, with `why`, when reading failed.
  Next next(Record& record, std::string& why);
  // How many bytes from the first damaged one to the end were skipped.
  uint64_t skippedBytes() const { return skipped_; }

 private:
  // Makes `n` bytes from `start_` available in the buffer; false when the file has fewer.
  bool fill(size_t n, std::string& why, bool& failed);

  int fd_;
  uint64_t size_;
  uint64_t bufferAt_ = 0;  // the file offset of buffer_[0]
  std::string buffer_;
  size_t start_ = 0;
  uint64_t skipped_ = 0;
  bool ended_ = false;
};

// Folds the frame log an older version left beside `storePath` into the store open on `db`
// (only the records past the last one it folded, in sequence order), durably, and deletes the
// log. A file of the log that cannot be read is moved aside, and the other still folds. False,
// with `why`, while the log stays where it is (the store file is locked beyond the wait, or an
// older version still runs on it): the store must then take no writes, or the next start would
// fold these records over them.
bool foldAndDelete(sqlite3* db, store_sqlite::Statements& st, const std::string& storePath,
                   std::string& why);

}  // namespace citybus::store_frame_log
