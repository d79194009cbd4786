#include "platform/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/log.h"
#include "platform/store_log.h"

namespace citybus {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "store.db";
// Past this many pages in the write-ahead log the writer thread folds the log into the file,
// so that the log stays small without the frame ever running a checkpoint itself.
constexpr int kCheckpointPages = 256;
constexpr auto kSyncRetry = std::chrono::seconds(1);
// How often the writer thread folds the frame log into the file when no save asks sooner.
constexpr auto kFoldPeriod = std::chrono::milliseconds(100);
// Opening may wait for another process (a `citybus profile` beside the game) to let go of the
// file; the game's per-frame commits never wait, they retry at the next frame instead.
constexpr int kOpenBusyMs = 2000;

using Type = KeyValueStore::Type;

std::string inQuotes(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  return Statement(statement);
}

// Runs a statement to its end and makes it ready for the next run.
bool run(sqlite3_stmt* statement) {
  int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

// The first column of the first row of `sql`, or empty when it gives none.
std::string single(sqlite3* db, const char* sql, int& rc) {
  Statement statement = prepare(db, sql);
  if (!statement) {
    rc = sqlite3_errcode(db);
    return {};
  }
  rc = sqlite3_step(statement.get());
  std::string text;
  if (rc == SQLITE_ROW) {
    if (const unsigned char* t = sqlite3_column_text(statement.get(), 0)) text = (const char*)t;
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    rc = SQLITE_OK;
  }
  return text;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Moves a file that cannot be used out of the way, with its journal files, so that a fresh
// store can take its place and the old one stays for a look. The moved path, or empty.
std::string moveAside(const std::string& path, std::string& why) {
  std::string base = path + ".corrupt-" + timestamp();
  std::string aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  // A log left beside the fresh file would be replayed into it, so it must go.
  for (const char* journal : {"-wal", "-journal", "-frames0", "-frames1"}) {
    if (!fs::exists(path + journal, ec)) continue;
    // An empty frame log holds nothing worth a look.
    if (fs::file_size(path + journal, ec) == 0 && fs::remove(path + journal, ec)) continue;
    fs::rename(path + journal, aside + journal, ec);
    if (ec && !fs::remove(path + journal, ec)) {
      why = "its journal " + inQuotes(path + journal) + " cannot be removed: " + ec.message();
      return {};
    }
  }
  fs::remove(path + "-shm", ec);
  return aside;
}

// The statements one connection writes with, prepared once.
struct Statements {
  Statement begin, upsert, erase, eraseAll, commitTx, rollback, setFolded;
  bool prepareOn(sqlite3* db) {
    begin = prepare(db, "BEGIN IMMEDIATE");
    upsert = prepare(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
    erase = prepare(db, "DELETE FROM kv WHERE key = ?1");
    eraseAll = prepare(db, "DELETE FROM kv");
    commitTx = prepare(db, "COMMIT");
    rollback = prepare(db, "ROLLBACK");
    setFolded = prepare(db, "REPLACE INTO meta (key, value) VALUES ('folded', ?1)");
    return begin && upsert && erase && eraseAll && commitTx && rollback && setFolded;
  }
  void reset() {
    for (Statement* s : {&begin, &upsert, &erase, &eraseAll, &commitTx, &rollback, &setFolded})
      s->reset();
  }
};

// Writes one key's value, or deletes the key, inside the open transaction.
bool writeRow(Statements& st, std::string_view key, bool present, Type type, int i, float f,
              std::string_view text) {
  sqlite3_stmt* statement = present ? st.upsert.get() : st.erase.get();
  sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (present) {
    switch (type) {
      case Type::Int: sqlite3_bind_int(statement, 2, i); break;
      case Type::Float: sqlite3_bind_double(statement, 2, f); break;
      case Type::String:
        sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
  }
  return run(statement);
}

// The sequence number of the last frame-log record folded into the file.
uint64_t foldedSequence(sqlite3* db) {
  int rc = SQLITE_OK;
  std::string text = single(db, "SELECT value FROM meta WHERE key = 'folded'", rc);
  uint64_t sequence = 0;
  std::from_chars(text.data(), text.data() + text.size(), sequence);
  return sequence;
}

// Folds the records with a sequence above `after` into the file in one transaction, in their
// order, and notes the last one folded; `last` is then the highest sequence seen.
bool foldRecords(sqlite3* db, Statements& st, const std::vector<store_log::Record>& records,
                 uint64_t after, uint64_t& last, std::string& why) {
  last = after;
  if (records.empty()) return true;
  auto failed = [&] {
    why = sqlite3_errmsg(db);
    if (!sqlite3_get_autocommit(db)) run(st.rollback.get());
    return false;
  };
  if (!run(st.begin.get())) return failed();
  for (const store_log::Record& record : records) {
    if (record.sequence <= after) continue;
    bool ok = true;
    bool wellFormed = store_log::forEachOp(record.payload, [&](const store_log::Op& op) {
      using Kind = store_log::Op::Kind;
      if (!ok) return;
      if (op.kind == Kind::Clear)
        ok = run(st.eraseAll.get());
      else
        ok = writeRow(st, op.key, op.kind == Kind::Set, op.type, op.i, op.f, op.s);
    });
    if (!ok) return failed();
    if (!wellFormed) log::error("save store: skipped a damaged part of the frame log");
    last = std::max(last, record.sequence);
  }
  sqlite3_bind_int64(st.setFolded.get(), 1, static_cast<sqlite3_int64>(last));
  if (!run(st.setFolded.get()) || !run(st.commitTx.get())) return failed();
  return true;
}

// The writer thread. With a frame log it folds the logged frames into the file; on request it
// makes committed writes durable away from the main thread: a checkpoint syncs the
// write-ahead log to the disk, copies it into the file and syncs the file.
class Syncer {
 public:
  // `fileMutex` is held by the main thread's commits; see restartLog(). `frames` (or null, when
  // the main thread commits to SQLite itself) outlives the syncer.
  Syncer(const std::string& path, std::string dir, std::mutex& fileMutex,
         store_log::FrameLog* frames)
      : dir_(std::move(dir)), fileMutex_(fileMutex), frames_(frames) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    sqlite3_extended_result_codes(raw, 1);
    // Reading once binds this connection to the file's write-ahead log.
    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL; SELECT count(*) FROM sqlite_schema;", nullptr,
                 nullptr, nullptr);
    if (frames_) {
      statements_.prepareOn(raw);
      sqlite3_wal_hook(
          raw,
          [](void* self, sqlite3*, const char*, int pages) {
            if (pages >= kCheckpointPages) static_cast<Syncer*>(self)->checkpointDue_ = true;
            return SQLITE_OK;
          },
          this);
    }
    // Its lines go to the log of the engine whose thread made it.
    thread_ = std::thread([this, &buffer = log::bound()] {
      log::Bind bind(buffer);
      loop();
    });
  }

  ~Syncer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    statements_.reset();
  }

  void request() {
    {
      std::lock_guard lock(mutex_);
      wanted_ = true;
    }
    wake_.notify_one();
  }

  // Called by the main thread after each append to the frame log: wakes the thread only when
  // it sleeps with nothing to fold, so a frame pays for a wake-up once per fold at most.
  void logged() {
    if (!idle_.exchange(false)) return;
    {
      std::lock_guard lock(mutex_);
      loggedWhileIdle_ = true;
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    bool retrying = false;
    for (;;) {
      auto due = [this] { return wanted_ || stopping_; };
      if (retrying)
        wake_.wait_for(lock, kSyncRetry, due);
      else if (frames_ && !idle_)
        // More frames come in the meantime, and one fold takes them all.
        wake_.wait_for(lock, kFoldPeriod, due);
      else
        wake_.wait(lock, [&] { return due() || loggedWhileIdle_; });
      loggedWhileIdle_ = false;
      bool last = stopping_;
      bool sync = wanted_ || last || retrying;
      wanted_ = false;
      lock.unlock();
      // From here an append wakes the thread, unless the fold finds work and it stays busy.
      if (frames_) idle_ = true;
      bool took = false;
      bool folded = !frames_ || fold(took);
      if (took || !folded) idle_ = false;
      sync = sync || checkpointDue_;
      checkpointDue_ = false;
      retrying = sync && !(folded && checkpoint());
      // Everything is in the file and synced: the log has nothing left to give.
      if (last && frames_ && !retrying) {
        std::string why;
        if (!frames_->truncateAll(why)) log::warning("save store: " + why);
      }
      lock.lock();
      if (last) return;
    }
  }

  // Folds what the main thread has logged since the last fold into the file; `took` says
  // whether there was anything.
  bool fold(bool& took) {
    std::string why;
    uint64_t last = 0;
    bool ok = frames_->take(taken_, why);
    took = !taken_.empty();
    ok = ok && foldRecords(db_.get(), statements_, store_log::parse(taken_), 0, last, why);
    if (!ok) {
      if (!foldFailing_)
        log::error("save store: cannot write the logged frames to " +
                   inQuotes(sqlite3_db_filename(db_.get(), nullptr)) + " (" + why +
                   "); they stay in the frame log and are written at the next try");
      foldFailing_ = true;
      return false;
    }
    if (foldFailing_) log::info("save store: writing the logged frames works again");
    foldFailing_ = false;
    frames_->done();
    return true;
  }

  bool checkpoint() {
    int logFrames = 0;
    int copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                       &copied);
    if (rc != SQLITE_OK) {
      if (!failing_)
        log::error("save store: cannot sync " + inQuotes(sqlite3_db_filename(db_.get(), nullptr)) +
                   " to the disk (" + sqlite3_errmsg(db_.get()) + "); retrying");
      failing_ = true;
      return false;
    }
    // The log is synced whenever a checkpoint copies anything, so what was committed is
    // durable; a log that is not copied to its end (a commit came in meanwhile) is finished
    // by the next round.
    if (copied < logFrames) return false;
    if (!dirSynced_) {
      // A newly created file is only durable once its folder entry is.
      int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd >= 0) {
        dirSynced_ = ::fsync(fd) == 0;
        ::close(fd);
      }
    }
    if (failing_) log::info("save store: syncing to the disk works again");
    failing_ = false;
    if (logFrames > 0) restartLog();
    return true;
  }

  // The first commit after a complete checkpoint starts the log over and syncs its new header;
  // making that commit here keeps the sync off the main thread, whose commits skip a frame
  // while this holds the file.
  void restartLog() {
    std::lock_guard file(fileMutex_);
    sqlite3_exec(db_.get(), "REPLACE INTO meta (key, value) VALUES ('synced', datetime('now'))",
                 nullptr, nullptr, nullptr);
  }

  Db db_;
  std::string dir_;
  std::mutex& fileMutex_;
  store_log::FrameLog* frames_;
  Statements statements_;
  std::string taken_;
  bool checkpointDue_ = false;
  bool foldFailing_ = false;
  // Whether the thread sleeps until an append wakes it; loggedWhileIdle_ is that wake-up.
  std::atomic<bool> idle_{false};
  bool loggedWhileIdle_ = false;
  bool dirSynced_ = false;
  bool failing_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct Slot {
  Type type = Type::Int;
  // False while the key's deletion waits for the commit.
  bool present = true;
  bool dirty = false;
  int i = 0;
  float f = 0;
  std::string s;
};

using Map = std::unordered_map<std::string, Slot, StringHash, std::equal_to<>>;

enum class Opened { Yes, Unusable, Failed };

// Whether SQLite found the file itself damaged. Every other fault at open (no permission, a
// lock, a full disk, an I/O error) says nothing about the profile in it, which stays untouched.
bool isCorrupt(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return true;
    default:
      return false;
  }
}

// What went wrong, with the system's own reason where SQLite keeps one ("Permission denied").
std::string faultText(sqlite3* db, int rc) {
  std::string what = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  int primary = rc & 0xff;
  int err = db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)
                ? sqlite3_system_errno(db)
                : 0;
  if (err != 0) what = std::string(std::strerror(err)) + ": " + what;
  return what;
}

}  // namespace

struct KeyValueStore::Impl {
  Impl(std::string dataDir, bool waitForLocks);
  ~Impl();

  const Slot* find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() || !it->second.present ? nullptr : &it->second;
  }
  Slot& write(std::string_view key, Type type);
  void remove(std::string_view key);
  void removeAll();
  // Commits the pending writes; `wait` waits for the writer thread rather than leaving them
  // to the next commit.
  bool commit(bool wait = false);
  bool hasUnsaved() const { return clearAll || !dirty.empty(); }

  Opened open(bool waitForLocks, std::string& why);
  Opened load(std::string& why);
  // Takes the frame log (unless another store holds it) and folds what a killed run left in it.
  void openFrameLog();
  bool writePending(std::string& why);
  bool logPending(std::string& why);
  void close();

  std::string dir;
  std::string path;
  Map values;
  // The keys written since the last commit; their nodes stay put while the map grows.
  std::vector<Map::value_type*> dirty;
  bool clearAll = false;
  bool syncWanted = false;
  bool failing = false;
  // Why the file cannot take the writes: opening it failed, or the last commit did.
  std::string writeFault;
  // The main thread's connection, and its statements (finalised before it closes).
  Db db;
  Statements st;
  // While this store holds the frame log, a commit appends to it; otherwise (another process
  // has the log) it writes to SQLite.
  std::unique_ptr<store_log::FrameLog> frames;
  store_log::RecordWriter record;
  uint64_t sequence = 0;
  std::mutex fileMutex;
  std::unique_ptr<Syncer> syncer;
};

KeyValueStore::Impl::Impl(std::string dataDir, bool waitForLocks) : dir(std::move(dataDir)) {
  if (dir.empty()) return;
  path = KeyValueStore::fileIn(dir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    writeFault = "cannot create the folder " + inQuotes(dir) + " (" + ec.message() + ")";
    log::error("save store: " + writeFault + "; this run's progress is kept in memory only");
    return;
  }
  std::string why;
  Opened opened = open(waitForLocks, why);
  if (opened == Opened::Unusable) {
    close();
    std::string moveFault;
    std::string aside = moveAside(path, moveFault);
    if (aside.empty()) {
      writeFault = inQuotes(path) + " is corrupt (" + why + ") and cannot be moved aside (" +
              moveFault + ")";
      log::error("save store: " + writeFault + "; this run's progress is kept in memory only");
      return;
    }
    log::error("save store: " + inQuotes(path) + " is corrupt (" + why + "); moved it to " +
               inQuotes(aside) + " and started a fresh store");
    opened = open(waitForLocks, why);
  }
  if (opened != Opened::Yes) {
    close();
    writeFault = "cannot open " + inQuotes(path) + " (" + why + ")";
    log::error("save store: " + writeFault +
               "; the file is left as it is and this run's progress is kept in memory only");
    return;
  }
  openFrameLog();
  syncer = std::make_unique<Syncer>(path, dir, fileMutex, frames.get());
}

void KeyValueStore::Impl::openFrameLog() {
  std::string why;
  using Log = store_log::FrameLog;
  switch (Log::open(path, frames, why)) {
    case Log::Opened::Yes: break;
    case Log::Opened::HeldElsewhere:
      log::info("save store: another store has " + inQuotes(path) +
                " open; this one commits to it directly");
      return;
    case Log::Opened::Failed:
      log::warning("save store: " + why + "; commits go to " + inQuotes(path) + " directly");
      return;
  }
  const uint64_t folded = foldedSequence(db.get());
  std::string bytes = frames->readAllAtOpen(why);
  std::vector<store_log::Record> records = store_log::parse(bytes);
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
  bool pending = !records.empty() && records.back().sequence > folded;
  if (!why.empty() || !foldRecords(db.get(), st, records, folded, sequence, why) ||
      (pending && load(why) != Opened::Yes) || !frames->truncateAll(why)) {
    // Appending after records that were not folded would bury them: commit directly instead.
    log::error("save store: cannot fold the frame log of " + inQuotes(path) + " (" + why +
               "); it is kept as it is and commits go to the file directly");
    frames.reset();
    return;
  }
  if (pending)
    log::info("save store: wrote the frames a stopped run had logged into " + inQuotes(path));
}

KeyValueStore::Impl::~Impl() {
  if (!db) return;
  commit(true);
  if (hasUnsaved())
    log::error("save store: the last changes could not be written to " + inQuotes(path) +
               " and are lost");
  syncer.reset();
  close();
}

Opened KeyValueStore::Impl::open(bool waitForLocks, std::string& why) {
  std::error_code ec;
  bool existed = fs::exists(path, ec);
  auto fault = [&](int rc) {
    why = faultText(db.get(), rc);
    return existed && isCorrupt(rc) ? Opened::Unusable : Opened::Failed;
  };
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  db.reset(raw);
  if (rc != SQLITE_OK) return fault(rc);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kOpenBusyMs);
  std::string mode = single(raw, "PRAGMA journal_mode=WAL", rc);
  if (rc != SQLITE_OK) return fault(rc);
  if (mode != "wal") {
    why = "the write-ahead log cannot be used (journal mode " + mode + ")";
    return Opened::Failed;
  }
  // With the log, a commit that is not synced still survives a killed process; syncing is
  // left to the writer thread.
  rc = sqlite3_exec(raw,
                    "PRAGMA synchronous=NORMAL;"
                    "PRAGMA journal_size_limit=1048576;"
                    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
                    " WITHOUT ROWID;"
                    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value)"
                    " WITHOUT ROWID;",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fault(rc);
  std::string check = single(raw, "PRAGMA quick_check", rc);
  if (rc != SQLITE_OK) return fault(rc);
  if (check != "ok") {
    why = "integrity check: " + check;
    return existed ? Opened::Unusable : Opened::Failed;
  }
  Opened loaded = load(why);
  if (loaded != Opened::Yes) return loaded;

  if (!st.prepareOn(raw)) return fault(sqlite3_errcode(raw));
  sqlite3_busy_timeout(raw, waitForLocks ? kOpenBusyMs : 0);
  // Replaces the automatic checkpoint, which would sync on the main thread.
  sqlite3_wal_hook(
      raw,
      [](void* self, sqlite3*, const char*, int pages) {
        auto& impl = *static_cast<Impl*>(self);
        if (pages >= kCheckpointPages && impl.syncer) impl.syncer->request();
        return SQLITE_OK;
      },
      this);
  return Opened::Yes;
}

Opened KeyValueStore::Impl::load(std::string& why) {
  values.clear();
  Statement rows = prepare(db.get(), "SELECT key, value FROM kv");
  if (!rows) {
    why = faultText(db.get(), sqlite3_errcode(db.get()));
    return isCorrupt(sqlite3_errcode(db.get())) ? Opened::Unusable : Opened::Failed;
  }
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.get();
    std::string key((const char*)sqlite3_column_text(row, 0), sqlite3_column_bytes(row, 0));
    Slot slot;
    switch (sqlite3_column_type(row, 1)) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_column_int64(row, 1);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
          // Kept as its digits rather than dropped, so the next write to the key cannot lose it.
          slot.type = Type::String;
          slot.s = std::to_string(v);
          log::warning("save store: the key " + inQuotes(key) + " of " + inQuotes(path) +
                       " holds " + slot.s + ", which does not fit an int; it reads as a string");
          break;
        }
        slot.type = Type::Int;
        slot.i = static_cast<int>(v);
        break;
      }
      case SQLITE_FLOAT:
        slot.type = Type::Float;
        slot.f = static_cast<float>(sqlite3_column_double(row, 1));
        break;
      case SQLITE_TEXT:
        slot.type = Type::String;
        slot.s.assign((const char*)sqlite3_column_text(row, 1), sqlite3_column_bytes(row, 1));
        break;
      case SQLITE_BLOB: {
        // A hand edit: its bytes are kept as a string, so nothing of it is lost.
        const void* bytes = sqlite3_column_blob(row, 1);
        slot.type = Type::String;
        if (bytes) slot.s.assign(static_cast<const char*>(bytes), sqlite3_column_bytes(row, 1));
        log::warning("save store: the key " + inQuotes(key) + " of " + inQuotes(path) +
                     " holds a blob of " + std::to_string(slot.s.size()) +
                     " bytes; it reads as a string of those bytes");
        break;
      }
      default:
        log::warning("save store: ignored the key " + inQuotes(key) + " of " + inQuotes(path) +
                     ": it holds no value");
        continue;
    }
    values.insert_or_assign(std::move(key), std::move(slot));
  }
  if (rc != SQLITE_DONE) {
    why = faultText(db.get(), rc);
    values.clear();
    return isCorrupt(rc) ? Opened::Unusable : Opened::Failed;
  }
  return Opened::Yes;
}

void KeyValueStore::Impl::close() {
  st.reset();
  db.reset();
}

Slot& KeyValueStore::Impl::write(std::string_view key, Type type) {
  auto it = values.find(key);
  if (it == values.end()) it = values.emplace(std::string(key), Slot{}).first;
  Slot& slot = it->second;
  slot.type = type;
  slot.present = true;
  if (db && !slot.dirty) {
    slot.dirty = true;
    dirty.push_back(&*it);
  }
  return slot;
}

void KeyValueStore::Impl::remove(std::string_view key) {
  auto it = values.find(key);
  if (it == values.end() || !it->second.present) return;
  if (!db) {
    values.erase(it);
    return;
  }
  // Kept until the commit, which deletes the row and then the entry.
  Slot& slot = it->second;
  slot.present = false;
  slot.s.clear();
  if (!slot.dirty) {
    slot.dirty = true;
    dirty.push_back(&*it);
  }
}

void KeyValueStore::Impl::removeAll() {
  values.clear();
  dirty.clear();
  if (db) clearAll = true;
}

bool KeyValueStore::Impl::writePending(std::string& why) {
  sqlite3* raw = db.get();
  auto failed = [&] {
    why = sqlite3_errmsg(raw);
    return false;
  };
  if (!run(st.begin.get())) return failed();
  if (clearAll && !run(st.eraseAll.get())) return failed();
  for (const Map::value_type* entry : dirty) {
    const Slot& slot = entry->second;
    if (!writeRow(st, entry->first, slot.present, slot.type, slot.i, slot.f, slot.s))
      return failed();
  }
  return run(st.commitTx.get()) || failed();
}

bool KeyValueStore::Impl::logPending(std::string& why) {
  record.begin(sequence + 1);
  if (clearAll) record.clear();
  for (const Map::value_type* entry : dirty) {
    const Slot& slot = entry->second;
    if (slot.present)
      record.set(entry->first, slot.type, slot.i, slot.f, slot.s);
    else
      record.remove(entry->first);
  }
  if (!frames->append(record.end(), why)) return false;
  ++sequence;
  if (syncer) syncer->logged();
  return true;
}

bool KeyValueStore::Impl::commit(bool wait) {
  if (!db || !hasUnsaved()) return true;
  // The frame log is this store's alone; SQLite's file is shared with the writer thread.
  std::unique_lock file(fileMutex, std::defer_lock);
  if (!frames) {
    if (wait)
      file.lock();
    else if (!file.try_lock())
      return false;
  }
  std::string why;
  if (frames ? !logPending(why) : !writePending(why)) {
    if (!sqlite3_get_autocommit(db.get())) run(st.rollback.get());
    writeFault = "cannot write to " + inQuotes(path) + " (" + why + ")";
    if (!failing)
      log::error("save store: " + writeFault +
                 "; the changes are kept and written at the next commit");
    failing = true;
    return false;
  }
  if (failing) log::info("save store: writing to " + inQuotes(path) + " works again");
  failing = false;
  writeFault.clear();
  for (Map::value_type* entry : dirty) {
    entry->second.dirty = false;
    if (!entry->second.present) values.erase(values.find(entry->first));
  }
  dirty.clear();
  clearAll = false;
  if (syncWanted) {
    syncWanted = false;
    syncer->request();
  }
  return true;
}

std::string KeyValueStore::fileIn(const std::string& dataDir) {
  return (fs::path(dataDir) / kFileName).string();
}

KeyValueStore::KeyValueStore(std::string dataDir)
    : impl_(std::make_unique<Impl>(std::move(dataDir), true)) {}

KeyValueStore::KeyValueStore(Engine& engine)
    : impl_(std::make_unique<Impl>(engine.options().dataDir, false)), engine_(&engine) {
  engine.addSystem(*this);
}

KeyValueStore::~KeyValueStore() {
  if (engine_) engine_->removeSystem(*this);
}

int KeyValueStore::getInt(std::string_view key) const {
  const Slot* slot = impl_->find(key);
  return slot && slot->type == Type::Int ? slot->i : 0;
}

float KeyValueStore::getFloat(std::string_view key) const {
  const Slot* slot = impl_->find(key);
  return slot && slot->type == Type::Float ? slot->f : 0.0f;
}

std::string KeyValueStore::getString(std::string_view key) const {
  const Slot* slot = impl_->find(key);
  return slot && slot->type == Type::String ? slot->s : std::string();
}

void KeyValueStore::setInt(std::string_view key, int value) { impl_->write(key, Type::Int).i = value; }

void KeyValueStore::setFloat(std::string_view key, float value) {
  impl_->write(key, Type::Float).f = value;
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
  impl_->write(key, Type::String).s.assign(value);
}

bool KeyValueStore::has(std::string_view key) const { return impl_->find(key) != nullptr; }

void KeyValueStore::remove(std::string_view key) { impl_->remove(key); }

void KeyValueStore::removeAll() { impl_->removeAll(); }

void KeyValueStore::save() {
  if (!impl_->db) return;
  // The commit does not sync; the sync is the writer thread's. Should that thread be starting a
  // new log just now, the commit waits for it rather than going to a later frame, which a
  // killed process would never reach.
  if (impl_->commit(true))
    impl_->syncer->request();
  else
    impl_->syncWanted = true;
}

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
  std::vector<Entry> list;
  for (const auto& [key, slot] : impl_->values) {
    if (!slot.present) continue;
    std::string text;
    switch (slot.type) {
      case Type::Int: text = std::to_string(slot.i); break;
      case Type::Float: {
        char digits[32];
        auto end = std::to_chars(digits, digits + sizeof digits, slot.f).ptr;
        text.assign(digits, end);
        break;
      }
      case Type::String: text = slot.s; break;
    }
    list.push_back({key, slot.type, std::move(text)});
  }
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return list;
}

const std::string& KeyValueStore::path() const { return impl_->path; }

bool KeyValueStore::isPersistent() const { return impl_->db != nullptr; }

bool KeyValueStore::hasUnsavedChanges() const { return impl_->hasUnsaved(); }

const std::string& KeyValueStore::fault() const { return impl_->writeFault; }

void KeyValueStore::endOfFrame() { impl_->commit(); }

}  // namespace citybus
