/*
 * Folds the two frame-log files beside a store into its SQLite database, then deletes them.
 * foldAndDelete inspects both files, moves aside what cannot be read, and merges the records of
 * two RecordReaders by sequence number inside one transaction, decoding each payload with nextOp.
 * The highest sequence number folded is noted in that same transaction, so a repeat after a crash
 * skips what the store already has. The files are unlinked only after the commit.
 */
#include "platform/store_frame_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/log.h"
#include "platform/store_files.h"

namespace citybus::store_frame_log {

namespace {

using Type = KeyValueStore::Type;
using store_sqlite::inQuotes;

constexpr uint32_t kMagic = 0x31464243;  // "CBF1"
// magic, payload length, sequence; the checksum follows the payload.
constexpr size_t kHeader = 4 + 4 + 8;
constexpr size_t kTrailer = 4;
// The least a refill asks for, unless the file ends sooner; a longer record is still read whole.
constexpr size_t kPiece = 64 * 1024;

// Each entry is one byte value pushed through eight steps of the reflected CRC-32. For 128, seven
// shifts leave 1 and the eighth step gives 0xedb88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = makeCrcTable();

uint32_t crc32(std::string_view bytes) {
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Copies in the machine's own byte order; memcpy because a field can start at any address. On
// false, neither `in` nor `value` has changed.
template <class T>
bool take(std::string_view& in, T& value) {
  if (in.size() < sizeof(T)) return false;
  std::memcpy(&value, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return true;
}

// The text is a view into the input, not a copy. When it is cut short, its length has already been
// consumed, so the caller must give up on the payload.
bool takeText(std::string_view& in, std::string_view& text) {
  uint32_t length = 0;
  if (!take(in, length) || in.size() < length) return false;
  text = in.substr(0, length);
  in.remove_prefix(length);
  return true;
}

std::string systemError() { return std::strerror(errno); }

// The sequence number of the last frame-log record folded into the file.
uint64_t foldedSequence(sqlite3* db) {
  int rc = SQLITE_OK;
  std::string text = store_sqlite::single(db, "SELECT value FROM meta WHERE key = 'folded'", rc);
  uint64_t sequence = 0;
  // Text that is not a number leaves 0, so that records numbered from 1 up all count as new.
  std::from_chars(text.data(), text.data() + text.size(), sequence);
  return sequence;
}

// One file of the log, found and opened for reading.
struct LogFile {
  std::string path;
  bool present = false;  // there is something at the path to delete once folded
  int fd = -1;           // open for reading (a regular file of a size a run can have left)
  uint64_t size = 0;
  uint64_t malformed = 0;
  ~LogFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Finds the file at `f.path`; `unusable` says why it cannot be read, when it cannot.
void inspect(LogFile& f, std::string& unusable) {
  struct stat info {};
  // lstat looks at a link itself, so a link is refused below as not a plain file. ENOENT simply
  // means there is no log; with any other error the path counts as present and is moved aside.
  if (::lstat(f.path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      f.present = true;
      unusable = systemError();
    }
    return;
  }
  f.present = true;
  if (!S_ISREG(info.st_mode)) {
    unusable = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a plain file";
    return;
  }
  f.size = static_cast<uint64_t>(info.st_size);
  if (f.size > kMaxFileBytes) {
    unusable = "it holds " + std::to_string(f.size) + " bytes, more than a run ever logged";
    return;
  }
  // The path can change after lstat: O_NOFOLLOW refuses a link put there since, and O_NONBLOCK
  // keeps a pipe from blocking the open.
  f.fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (f.fd < 0) unusable = systemError();
}

// Moves a file of the log that cannot be read out of the way, so that no later start folds it
// over newer progress; false, with `why`, when it cannot be moved.
bool setAside(LogFile& f, const std::string& reason, std::string& why) {
  // With no descriptor and a size of 0, a reader made for this file ends at once, and the other
  // file folds alone.
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
  f.size = 0;
  const std::string aside = store_files::asidePath(f.path, "unusable");
  if (::rename(f.path.c_str(), aside.c_str()) != 0) {
    why = "the frame log " + inQuotes(f.path) + " cannot be read (" + reason +
          ") nor moved aside (" + systemError() + ")";
    return false;
  }
  // Keeps the deletion at the end of foldAndDelete from trying this path.
  f.present = false;
  log::error("save store: the frame log " + inQuotes(f.path) + " of an older version cannot be read (" +
             reason + "); moved it to " + inQuotes(aside) + ", and what it held is not in the store");
  return true;
}

}  // namespace

// An empty payload leaves `malformed` as the caller set it, so it must start false. Fields that a
// change does not carry keep their values from the previous one: after a Set, a Remove still shows
// the old type and value.
bool nextOp(std::string_view& payload, Op& op, bool& malformed) {
  if (payload.empty()) return false;
  malformed = true;
  if (!take(payload, op.kind)) return false;
  switch (op.kind) {
    case Op::Kind::Clear: break;
    case Op::Kind::Remove:
      if (!takeText(payload, op.key)) return false;
      break;
    case Op::Kind::Set:
      if (!take(payload, op.type) || !takeText(payload, op.key)) return false;
      switch (op.type) {
        case Type::Int:
          if (!take(payload, op.i)) return false;
          break;
        case Type::Float:
          if (!take(payload, op.f)) return false;
          break;
        case Type::String:
          if (!takeText(payload, op.s)) return false;
          break;
        default: return false;
      }
      break;
    default: return false;
  }
  malformed = false;
  return true;
}

// On success the bytes lie at buffer_[start_]. A refill moves or reallocates the buffer, which
// invalidates views handed out earlier.
bool RecordReader::fill(size_t n, std::string& why, bool& failed) {
  failed = false;
  const uint64_t at = bufferAt_ + start_;
  // The read position never passes size_, so this subtraction cannot wrap.
  if (n > size_ - at) return false;
  if (buffer_.size() - start_ >= n) return true;
  buffer_.erase(0, start_);
  bufferAt_ = at;
  start_ = 0;
  // With 300 bytes left and n = 20 this asks for 300; with plenty left and n = 100000 it asks for
  // 100000 rather than 65536.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, kPiece), size_ - at));
  size_t have = buffer_.size();
  buffer_.resize(want);
  while (have < want) {
    ssize_t got = ::pread(fd_, buffer_.data() + have, want - have, static_cast<off_t>(at + have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = systemError();
      failed = true;
      return false;
    }
    if (got == 0) {  // the file is shorter than it was
      // Lowering size_ keeps skippedBytes() to bytes that exist.
      size_ = at + have;
      break;
    }
    have += static_cast<size_t>(got);
  }
  buffer_.resize(have);
  return have >= n;
}

RecordReader::Next RecordReader::next(Record& record, std::string& why) {
  if (ended_ || bufferAt_ + start_ == size_) {
    ended_ = true;
    return Next::End;
  }
  auto damaged = [&] {
    skipped_ = size_ - (bufferAt_ + start_);
    ended_ = true;
    return Next::Damaged;
  };
  bool failed = false;
  // The smallest record, with an empty payload, takes 16 + 4 = 20 bytes; a shorter remainder
  // cannot be one.
  if (!fill(kHeader + kTrailer, why, failed)) return failed ? Next::Failed : damaged();
  std::string_view in(buffer_.data() + start_, kHeader);
  uint32_t magic = 0, length = 0;
  uint64_t sequence = 0;
  take(in, magic);
  take(in, length);
  take(in, sequence);
  if (magic != kMagic) return damaged();
  // Summed in 64 bits, so that a damaged length near the 32-bit limit cannot wrap and pass the
  // next check.
  const uint64_t total = kHeader + uint64_t{length} + kTrailer;
  if (total > size_ - (bufferAt_ + start_)) return damaged();
  if (!fill(static_cast<size_t>(total), why, failed)) return failed ? Next::Failed : damaged();
  // A new view is needed because the second fill may have moved the buffer.
  std::string_view bytes(buffer_.data() + start_, static_cast<size_t>(total));
  uint32_t crc = 0;
  std::memcpy(&crc, bytes.data() + kHeader + length, sizeof crc);
  // The checksum covers the header too, so a changed length or sequence is also caught.
  if (crc != crc32(bytes.substr(0, kHeader + length))) return damaged();
  record.sequence = sequence;
  record.payload = bytes.substr(kHeader, length);
  // Only the position moves; the payload's bytes stay in the buffer until a later fill.
  start_ += static_cast<size_t>(total);
  return Next::Record;
}

bool foldAndDelete(sqlite3* db, store_sqlite::Statements& st, const std::string& storePath,
                   std::string& why) {
  LogFile files[2];
  for (int n = 0; n < 2; ++n) {
    files[n].path = storePath + "-frames" + std::to_string(n);
    std::string unusable;
    inspect(files[n], unusable);
    if (!unusable.empty() && !setAside(files[n], unusable, why)) return false;
  }
  if (!files[0].present && !files[1].present) return true;
  // An older version holds its log locked while it runs.
  if (files[0].fd >= 0 && ::flock(files[0].fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    why = "an older version of the game is running on it and holds its frame log " +
          inQuotes(files[0].path);
    return false;
  }

  bool folded = false;
  // Declared outside the loop because the skipped bytes are reported after the commit.
  RecordReader readers[2] = {{files[0].fd, files[0].size}, {files[1].fd, files[1].size}};
  // One pass normally does. A read failure takes its file out and starts another pass, so there
  // are at most three.
  for (;;) {
    const uint64_t after = foldedSequence(db);
    if (!st.beginTransaction(db, store_sqlite::Sync::Full)) {
      why = sqlite3_errmsg(db);
      st.abandon(db);
      return false;
    }
    for (int n = 0; n < 2; ++n) {
      readers[n] = RecordReader(files[n].fd, files[n].size);
      files[n].malformed = 0;
    }
    Record current[2];
    bool have[2] = {false, false};
    int failedFile = -1;
    std::string readFault;
    auto advance = [&](int n) {
      have[n] = false;
      RecordReader::Next next = readers[n].next(current[n], readFault);
      if (next == RecordReader::Next::Record) have[n] = true;
      if (next == RecordReader::Next::Failed) failedFile = n;
    };
    advance(0);
    advance(1);
    // Starting from the old mark keeps it from going back when nothing is new.
    uint64_t last = after;
    bool ok = true;
    while (ok && failedFile < 0 && (have[0] || have[1])) {
      // Takes the lower sequence number, file 0 on a tie: with 7 and 8 in file 0 and 5 and 6 in
      // file 1, the order is 5, 6, 7, 8.
      const int n = !have[1] || (have[0] && current[0].sequence <= current[1].sequence) ? 0 : 1;
      if (current[n].sequence > after) {
        // Changes ahead of a malformed one are still applied, and the record counts as folded.
        // After a failed statement the remaining changes are passed over.
        bool wellFormed = forEachOp(current[n].payload, [&](const Op& op) {
          if (!ok) return;
          if (op.kind == Op::Kind::Clear)
            ok = store_sqlite::run(st.eraseAll.get());
          else
            ok = st.writeRow(op.key, op.kind == Op::Kind::Set, op.type, op.i, op.f, op.s);
        });
        if (!wellFormed) ++files[n].malformed;
        last = std::max(last, current[n].sequence);
        folded = true;
      }
      // Must follow the use of the payload, whose bytes this call may overwrite.
      advance(n);
    }
    if (failedFile >= 0) {
      // Read again from the start without the file that failed.
      st.abandon(db);
      // What this pass folded is given up with the transaction, so the flag starts over too.
      folded = false;
      if (!setAside(files[failedFile], readFault, why)) return false;
      continue;
    }
    sqlite3_bind_int64(st.noteFolded.get(), 1, static_cast<sqlite3_int64>(last));
    if (!ok || !store_sqlite::run(st.noteFolded.get()) || !st.commitTransaction()) {
      why = sqlite3_errmsg(db);
      st.abandon(db);
      return false;
    }
    break;
  }
  // Reported only after the commit, so a repeated pass does not warn twice.
  for (int n = 0; n < 2; ++n) {
    if (uint64_t skipped = readers[n].skippedBytes())
      log::warning("save store: skipped the last " + std::to_string(skipped) + " bytes of " +
                   inQuotes(files[n].path) + ", which hold no intact frame (a write cut short)");
    if (files[n].malformed)
      log::warning("save store: skipped the damaged part of " + std::to_string(files[n].malformed) +
                   (files[n].malformed == 1 ? " frame in " : " frames in ") +
                   inQuotes(files[n].path));
  }
  // Everything is in the file and synced: a log that stays behind is skipped at the next start.
  for (LogFile& f : files)
    if (f.present && ::unlink(f.path.c_str()) != 0)
      log::warning("save store: cannot delete the folded frame log " + inQuotes(f.path) + " (" +
                   systemError() + ")");
  if (folded)
    log::info("save store: wrote the frames an older version had logged into " +
              inQuotes(storePath));
  return true;
}

}  // namespace citybus::store_frame_log
