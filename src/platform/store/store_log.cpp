/*
 * Encodes each frame's changes as a checksummed record and keeps the records in two files that
 * take turns. A record is built between begin and end, append writes it after the current file's
 * data, and take hands the new bytes to the folding side, which calls done once they are folded;
 * parse and nextOp decode them. The mutex guards which file is current and how much each holds,
 * while the folding progress belongs to the folding side alone. At open, readAllAtOpen must come
 * before truncateAll, and both before the first append.
 */
#include "platform/store_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace citybus::store_log {

namespace {

using Type = StoreValueType;

constexpr uint32_t kMagic = 0x31464243;  // "CBF1"
// magic, payload length, sequence; the checksum follows the payload.
constexpr size_t kHeader = 4 + 4 + 8;
constexpr size_t kTrailer = 4;
// Past this the main thread moves to the other file as soon as the writer has emptied it.
constexpr uint64_t kTurnBytes = 256 * 1024;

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

// The standard CRC-32: the text 123456789 gives 0xcbf43926. Starting from all ones makes leading
// zero bytes count.
uint32_t crc32(std::string_view bytes) {
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Writes the value's bytes in the machine's own order without padding, which is what take reads
// back.
template <class T>
void put(std::string& out, T value) {
  char raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.append(raw, sizeof(T));
}

template <class T>
bool take(std::string_view& in, T& value) {
  if (in.size() < sizeof(T)) return false;
  std::memcpy(&value, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return true;
}

bool takeText(std::string_view& in, std::string_view& text) {
  uint32_t length = 0;
  if (!take(in, length) || in.size() < length) return false;
  text = in.substr(0, length);
  in.remove_prefix(length);
  return true;
}

void putText(std::string& out, std::string_view text) {
  put(out, static_cast<uint32_t>(text.size()));
  out.append(text);
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Appends to what `out` already holds and cuts it back to that length on failure. pread does not
// use the descriptor's shared position, so it cannot disturb an append's pwrite.
bool readRange(int fd, uint64_t from, uint64_t to, std::string& out, std::string& why) {
  size_t start = out.size();
  out.resize(start + (to - from));
  size_t got = 0;
  while (got < to - from) {
    ssize_t n =
        ::pread(fd, out.data() + start + got, to - from - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = n < 0 ? systemError("cannot read the frame log") : "the frame log ended early";
      out.resize(start);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The length is unknown until end(), so a 0 holds its place at bytes 4 to 7.
void RecordWriter::begin(uint64_t sequence) {
  bytes_.clear();
  put(bytes_, kMagic);
  put(bytes_, uint32_t{0});
  put(bytes_, sequence);
}

void RecordWriter::clear() { put(bytes_, Op::Kind::Clear); }

// Only the argument that matches `type` is written. The order of type, key and value must stay the
// one nextOp reads.
void RecordWriter::set(std::string_view key, Type type, int i, float f, std::string_view s) {
  put(bytes_, Op::Kind::Set);
  put(bytes_, type);
  putText(bytes_, key);
  switch (type) {
    case Type::Int: put(bytes_, i); break;
    case Type::Float: put(bytes_, f); break;
    case Type::String: putText(bytes_, s); break;
  }
}

// Removing the key "ab" adds 1 + 4 + 2 = 7 bytes: the kind, the key's length and the key.
void RecordWriter::remove(std::string_view key) {
  put(bytes_, Op::Kind::Remove);
  putText(bytes_, key);
}

std::string_view RecordWriter::end() {
  // For a single Clear the buffer holds 17 bytes, so the length is 1 and the finished record takes
  // 21.
  const auto length = static_cast<uint32_t>(bytes_.size() - kHeader);
  std::memcpy(bytes_.data() + 4, &length, sizeof length);
  // Comes after the length is filled in, since the checksum covers it. The returned view lasts
  // until the writer's next change to the buffer.
  put(bytes_, crc32(bytes_));
  return bytes_;
}

// The payloads are views into `bytes`, which must outlive the returned records.
std::vector<Record> parse(std::string_view bytes) {
  std::vector<Record> records;
  while (bytes.size() >= kHeader + kTrailer) {
    std::string_view in = bytes;
    uint32_t magic = 0, length = 0, crc = 0;
    uint64_t sequence = 0;
    take(in, magic);
    take(in, length);
    take(in, sequence);
    // `in` is past the header here, so this checks that payload and checksum both fit before
    // either is cut out.
    if (magic != kMagic || in.size() < size_t{length} + kTrailer) break;
    std::string_view payload = in.substr(0, length);
    in.remove_prefix(length);
    take(in, crc);
    if (crc != crc32(bytes.substr(0, kHeader + length))) break;
    records.push_back({sequence, payload});
    bytes = in;
  }
  return records;
}

// An unknown kind or type ends the decoding, because the size of what follows it cannot be known.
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

std::string FrameLog::filePath(const std::string& storePath, int n) {
  return storePath + "-frames" + std::to_string(n);
}

FrameLog::Opened FrameLog::open(const std::string& storePath, std::unique_ptr<FrameLog>& log,
                                std::string& why) {
  // Held here until both files are open and locked, so that an early return closes them through
  // the destructor and leaves `log` untouched.
  std::unique_ptr<FrameLog> opened(new FrameLog);
  for (int n = 0; n < 2; ++n) {
    opened->fds_[n] = ::open(filePath(storePath, n).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (opened->fds_[n] < 0) {
      why = systemError("cannot open " + filePath(storePath, n));
      return Opened::Failed;
    }
  }
  // One process at a time appends; another store on the same file commits to SQLite itself.
  if (::flock(opened->fds_[0], LOCK_EX | LOCK_NB) != 0) {
    // The lock on file 0 stands for both files, and lasts until its descriptor is closed.
    if (errno == EWOULDBLOCK) return Opened::HeldElsewhere;
    why = systemError("cannot lock " + filePath(storePath, 0));
    return Opened::Failed;
  }
  log = std::move(opened);
  return Opened::Yes;
}

FrameLog::~FrameLog() {
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

// An empty result means either empty files or a failure, which only `why` tells apart. File 0's
// records come first whatever their sequence numbers, so ordering across the files is left to the
// caller.
std::string FrameLog::readAllAtOpen(std::string& why) {
  std::string bytes;
  for (int fd : fds_) {
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
      why = systemError("cannot read the frame log");
      return {};
    }
    std::string one;
    if (!readRange(fd, 0, static_cast<uint64_t>(end), one, why)) return {};
    // Only the intact records: a torn tail would hide the other file's records behind it.
    size_t intact = 0;
    // Ends at the byte after the last intact record: a first payload of 1 byte starts at 16, which
    // gives 16 + 1 + 4 = 21.
    for (const Record& r : parse(one))
      intact = static_cast<size_t>(r.payload.data() - one.data()) + r.payload.size() + kTrailer;
    bytes.append(one, 0, intact);
  }
  return bytes;
}

// Also resets the folding side's own progress, so it must not run alongside take() or done().
bool FrameLog::truncateAll(std::string& why) {
  for (int n = 0; n < 2; ++n) {
    if (::ftruncate(fds_[n], 0) != 0) {
      why = systemError("cannot empty the frame log");
      return false;
    }
    std::lock_guard lock(mutex_);
    written_[n] = 0;
    folded_[n] = takenTo_[n] = 0;
  }
  return true;
}

bool FrameLog::append(std::string_view record, std::string& why) {
  int file;
  uint64_t at;
  {
    std::lock_guard lock(mutex_);
    // With 262144 bytes in file 0, appends move to file 1 if that is empty; otherwise file 0 keeps
    // growing until it is.
    if (written_[current_] >= kTurnBytes && written_[1 - current_] == 0) current_ = 1 - current_;
    file = current_;
    at = written_[file];
  }
  size_t put = 0;
  while (put < record.size()) {
    ssize_t n = ::pwrite(fds_[file], record.data() + put, record.size() - put,
                         static_cast<off_t>(at + put));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What was written of it stays past the end the writer reads to, and the next append
      // writes over it.
      why = n < 0 ? systemError("cannot write the frame log") : "the frame log took no bytes";
      return false;
    }
    put += static_cast<size_t>(n);
  }
  std::lock_guard lock(mutex_);
  // Raised only once the whole record is written, so that take() never reads part of one.
  written_[file] = at + record.size();
  return true;
}

// Works from one snapshot of the sizes, so appends can go on during the reads. After a failure
// folded_ is unchanged and the next take reads the same bytes again; done() may follow only a
// successful take.
bool FrameLog::take(std::string& bytes, std::string& why) {
  bytes.clear();
  int current;
  uint64_t written[2];
  {
    std::lock_guard lock(mutex_);
    current = current_;
    written[0] = written_[0];
    written[1] = written_[1];
  }
  // The file the main thread has left holds the older records; it gets no more until emptied.
  const int left = 1 - current;
  leftFile_ = written[left] > 0 ? left : -1;
  for (int file : {left, current}) {
    takenTo_[file] = written[file];
    // With 100 bytes folded of 250 written, this reads bytes 100 to 249.
    if (folded_[file] < written[file] &&
        !readRange(fds_[file], folded_[file], written[file], bytes, why))
      return false;
  }
  return true;
}

void FrameLog::done() {
  for (int n = 0; n < 2; ++n) folded_[n] = takenTo_[n];
  if (leftFile_ < 0) return;
  // Emptying is only for space: a file that cannot be emptied is read past its folded part.
  if (::ftruncate(fds_[leftFile_], 0) == 0) {
    std::lock_guard lock(mutex_);
    // Set to 0 only after the file is cut: append moves to a file only when it sees 0 here, so the
    // cut cannot remove new records.
    written_[leftFile_] = 0;
    folded_[leftFile_] = takenTo_[leftFile_] = 0;
  }
  leftFile_ = -1;
}

}  // namespace citybus::store_log
