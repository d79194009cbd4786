#include "platform/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/log.h"
#include "platform/store_checkpointer.h"
#include "platform/store_files.h"
#include "platform/store_frame_log.h"
#include "platform/store_new_file.h"
#include "platform/store_sqlite.h"
#include "platform/store_values.h"

namespace citybus {

namespace fs = std::filesystem;
using namespace store_sqlite;
using store_values::Slot;

namespace {

constexpr const char* kFileName = "store.db";
// Past this many pages in the write-ahead log the writer thread copies it into the file, so
// that the log stays small without the frame ever running a checkpoint itself.
constexpr int kCheckpointPages = 256;
// Opening may wait for another process (a `citybus profile` beside the game) to let go of the
// file; the game's per-frame commits never wait, they retry at the next frame instead.
constexpr int kOpenBusyMs = 2000;

using Type = KeyValueStore::Type;

// Moves a file that cannot be used out of the way, with its journal files, so that a fresh
// store can take its place and the old one stays for a look. The moved path, or empty.
std::string moveAside(const std::string& path, std::string& why) {
  const std::string aside = store_files::asidePath(path, "corrupt");
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  // A log left beside the fresh file would be replayed into it, so it must go.
  for (const char* journal : {"-wal", "-journal", "-frames0", "-frames1"}) {
    if (!fs::exists(path + journal, ec)) continue;
    // An empty frame log holds nothing worth a look.
    if (fs::is_regular_file(path + journal, ec) && fs::file_size(path + journal, ec) == 0 &&
        fs::remove(path + journal, ec))
      continue;
    fs::rename(path + journal, aside + journal, ec);
    if (ec && !fs::remove(path + journal, ec)) {
      why = "its journal " + inQuotes(path + journal) + " cannot be removed: " + ec.message();
      return {};
    }
  }
  fs::remove(path + "-shm", ec);
  return aside;
}

enum class Opened { Yes, Unusable, Failed };

// `path` as an SQLite address with `query`, for opening options only an address can give.
std::string addressOf(const std::string& path, const char* query) {
  std::string address = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      address += '%';
      address += kHex[(c >> 4) & 0xf];
      address += kHex[c & 0xf];
    } else {
      address += c;
    }
  }
  return address + "?" + query;
}

// Why writing in `dir` cannot work, when the folder is read-only; empty otherwise.
std::string readOnlyFolder(const std::string& dir) {
  if (::access(dir.c_str(), W_OK) == 0 || (errno != EROFS && errno != EACCES)) return {};
  return "the folder " + inQuotes(dir) + " is read-only (" + std::strerror(errno) + ")";
}

}  // namespace

struct KeyValueStore::Impl {
  enum class Commit { Frame, Wait, Durable };

  Impl(std::string dataDir, Access access, bool waitForLocks);
  ~Impl();

  // Whether writes go to the file.
  bool writable() const { return db && !readOnly; }
  bool commit(Commit how);
  bool hasUnsaved() const { return values.hasPending() || unsynced; }

  Opened open(bool waitForLocks, std::string& why);
  Opened openReadOnly(std::string& why);
  Opened load(std::string& why);
  bool writePending(bool durable, std::string& why);
  void close();

  std::string dir;
  std::string path;
  bool readOnly = false;
  store_values::Values values;
  bool failing = false;
  // The last save did not reach the disk; every later commit retries it.
  bool unsynced = false;
  bool folderSynced = false;
  // This store made its file, and nothing has been committed to the file's log yet.
  bool newLog = false;
  // Why the file cannot take the writes: opening it failed, or the last commit did.
  std::string writeFault;
  // The main thread's connection, and its statements (finalised before it closes).
  Db db;
  Statements st;
  std::mutex fileMutex;
  std::unique_ptr<Checkpointer> checkpointer;
};

KeyValueStore::Impl::Impl(std::string dataDir, Access access, bool waitForLocks)
    : dir(std::move(dataDir)), readOnly(access == Access::ReadOnly) {
  if (dir.empty()) return;
  path = KeyValueStore::fileIn(dir);
  std::string why;
  if (readOnly) {
    if (openReadOnly(why) != Opened::Yes) {
      close();
      writeFault = "cannot read " + inQuotes(path) + " (" + why + ")";
      log::error("save store: " + writeFault);
    }
    return;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    writeFault = "cannot create the folder " + inQuotes(dir) + " (" + ec.message() + ")";
    log::error("save store: " + writeFault + "; this run's progress is kept in memory only");
    return;
  }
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
    if (std::string folder = readOnlyFolder(dir); !folder.empty()) why = folder;
    writeFault = "cannot open " + inQuotes(path) + " (" + why + ")";
    log::error("save store: " + writeFault +
               "; the file is left as it is and this run's progress is kept in memory only");
    return;
  }
  checkpointer = std::make_unique<Checkpointer>(path, fileMutex);
}

KeyValueStore::Impl::~Impl() {
  if (!writable()) return;
  commit(unsynced ? Commit::Durable : Commit::Wait);
  if (values.hasPending())
    log::error("save store: the last changes could not be written to " + inQuotes(path) +
               " and are lost");
  checkpointer.reset();
  close();
}

Opened KeyValueStore::Impl::open(bool waitForLocks, std::string& why) {
  std::error_code ec;
  bool existed = fs::exists(path, ec);
  // Beside a log whose file is gone, SQLite makes the file in place and deletes that log, which
  // would otherwise be read into the new file.
  if (!existed && !fs::exists(path + "-wal", ec)) {
    switch (store_new_file::make(path, why)) {
      case store_new_file::Made::Yes: newLog = true; break;
      case store_new_file::Made::Elsewhere: existed = true; break;
      case store_new_file::Made::Failed: return Opened::Failed;
    }
  }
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
  // SQLite opens a file it cannot write for reading only, without a word.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    why = "it cannot be written";
    return Opened::Failed;
  }
  sqlite3_busy_timeout(raw, kOpenBusyMs);
  std::string mode = single(raw, "PRAGMA journal_mode=WAL", rc);
  if (rc != SQLITE_OK) return fault(rc);
  if (mode != "wal") {
    why = "the write-ahead log cannot be used (journal mode " + mode + ")";
    return Opened::Failed;
  }
  // With the log, a commit that is not synced still survives a killed process; a save syncs.
  rc = sqlite3_exec(raw,
                    (std::string("PRAGMA synchronous=NORMAL;"
                                 "PRAGMA journal_size_limit=1048576;") +
                     kTables)
                        .c_str(),
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fault(rc);
  std::string check = single(raw, "PRAGMA quick_check", rc);
  if (rc != SQLITE_OK) return fault(rc);
  if (check != "ok") {
    why = "integrity check: " + check;
    return existed ? Opened::Unusable : Opened::Failed;
  }
  if (!st.prepareOn(raw)) return fault(sqlite3_errcode(raw));
  // Within the wait for the lock above: a fold that cannot happen now must not happen later,
  // over what this run would have saved, so the run keeps its progress in memory instead.
  std::string foldFault;
  bool folded = store_frame_log::foldAndDelete(raw, st, path, foldFault);
  Opened loaded = load(why);
  if (loaded != Opened::Yes) return loaded;
  if (!folded) {
    why = "the frame log an older version left cannot be written into it now (" + foldFault +
          "); it is left for the next start";
    return Opened::Failed;
  }
  sqlite3_busy_timeout(raw, waitForLocks ? kOpenBusyMs : 0);
  // Replaces the automatic checkpoint, which would sync on the main thread.
  sqlite3_wal_hook(
      raw,
      [](void* self, sqlite3*, const char*, int pages) {
        auto& impl = *static_cast<Impl*>(self);
        if (pages >= kCheckpointPages && impl.checkpointer) impl.checkpointer->request();
        return SQLITE_OK;
      },
      this);
  return Opened::Yes;
}

Opened KeyValueStore::Impl::openReadOnly(std::string& why) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    why = "there is no such file";
    return Opened::Failed;
  }
  // Read-only media cannot take SQLite's shared-memory file; without a write-ahead log beside
  // it, the file alone holds everything and is read as it stands.
  const bool hasLog = fs::exists(path + "-wal", ec);
  std::vector<const char*> ways = {"mode=ro"};
  if (!hasLog) ways.push_back("immutable=1");
  for (const char* query : ways) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(addressOf(path, query).c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    db.reset(raw);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(raw, 1);
      sqlite3_busy_timeout(raw, kOpenBusyMs);
      rc = SQLITE_OK;
      std::string tables = single(raw, "SELECT count(*) FROM sqlite_schema WHERE name = 'kv'", rc);
      if (rc == SQLITE_OK) {
        if (tables == "0") return Opened::Yes;  // a file no store has written yet
        Opened loaded = load(why);
        if (loaded == Opened::Yes) {
          if (fs::exists(path + "-frames0", ec) || fs::exists(path + "-frames1", ec))
            log::warning("save store: " + inQuotes(path) +
                         " is read as it stands, without the frame log an older version left");
          return loaded;
        }
        continue;
      }
    }
    why = faultText(raw, rc);
  }
  if (hasLog) why += "; its write-ahead log cannot be read without the folder being writable";
  return Opened::Failed;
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
    values.put(std::move(key), std::move(slot));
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

bool KeyValueStore::Impl::writePending(bool durable, std::string& why) {
  sqlite3* raw = db.get();
  auto failed = [&] {
    why = faultText(raw, sqlite3_extended_errcode(raw));
    return false;
  };
  // The first commit to a new file's log need not sync the log's header, as every later start
  // of the log must: no older log lies under it whose frames a lost header could bring back.
  const Sync level = durable ? Sync::Full : newLog ? Sync::Off : Sync::Normal;
  if (!st.beginTransaction(raw, level)) return failed();
  if (values.clearsAll() && !run(st.eraseAll.get())) return failed();
  if (!values.forEachPending([&](const std::string& key, const Slot& slot) {
        return st.writeRow(key, slot.present, slot.type, slot.i, slot.f, slot.s);
      }))
    return failed();
  // A save with nothing new still has a commit to sync the log with.
  if (durable && !run(st.noteSaved.get())) return failed();
  if (!st.commitTransaction()) return failed();
  newLog = false;
  // Every later commit, and the copy into the file as the store closes, syncs as it should.
  if (level == Sync::Off && !st.setLevel(raw, Sync::Normal)) return failed();
  if (durable && !folderSynced) {
    // A newly made file is only durable once its folder entry is.
    if (!store_files::syncFolder(dir, why)) return false;
    folderSynced = true;
  }
  return true;
}

bool KeyValueStore::Impl::commit(Commit how) {
  const bool durable = how == Commit::Durable;
  if (!writable() || (!durable && !values.hasPending())) return true;
  // The file is shared with the writer thread, which holds it while it starts a new log.
  std::unique_lock file(fileMutex, std::defer_lock);
  if (how == Commit::Frame) {
    if (!file.try_lock()) return false;
  } else {
    file.lock();
  }
  std::string why;
  if (!writePending(durable, why)) {
    st.abandon(db.get());
    if (durable) unsynced = true;
    writeFault = (durable ? "cannot save to " : "cannot write to ") + inQuotes(path) + " (" +
                 why + ")";
    if (!failing)
      log::error("save store: " + writeFault +
                 "; the changes are kept and written at the next commit");
    failing = true;
    return false;
  }
  values.committed();
  if (durable) unsynced = false;
  if (unsynced) return true;  // the fault stands until a save reaches the disk
  if (failing) log::info("save store: writing to " + inQuotes(path) + " works again");
  failing = false;
  writeFault.clear();
  return true;
}

std::string KeyValueStore::fileIn(const std::string& dataDir) {
  return (fs::path(dataDir) / kFileName).string();
}

KeyValueStore::KeyValueStore(std::string dataDir, Access access)
    : impl_(std::make_unique<Impl>(std::move(dataDir), access, true)) {}

KeyValueStore::KeyValueStore(Engine& engine)
    : impl_(std::make_unique<Impl>(engine.options().dataDir, Access::ReadWrite, false)),
      engine_(&engine) {
  engine.addSystem(*this);
}

KeyValueStore::~KeyValueStore() {
  if (engine_) engine_->removeSystem(*this);
}

int KeyValueStore::getInt(std::string_view key) const {
  const Slot* slot = impl_->values.find(key);
  return slot && slot->type == Type::Int ? slot->i : 0;
}

float KeyValueStore::getFloat(std::string_view key) const {
  const Slot* slot = impl_->values.find(key);
  return slot && slot->type == Type::Float ? slot->f : 0.0f;
}

std::string KeyValueStore::getString(std::string_view key) const {
  const Slot* slot = impl_->values.find(key);
  return slot && slot->type == Type::String ? slot->s : std::string();
}

void KeyValueStore::setInt(std::string_view key, int value) {
  impl_->values.write(key, Type::Int, impl_->writable()).i = value;
}

void KeyValueStore::setFloat(std::string_view key, float value) {
  impl_->values.write(key, Type::Float, impl_->writable()).f = value;
}

void KeyValueStore::setString(std::string_view key, std::string_view value) {
  impl_->values.write(key, Type::String, impl_->writable()).s.assign(value);
}

bool KeyValueStore::has(std::string_view key) const { return impl_->values.find(key) != nullptr; }

void KeyValueStore::remove(std::string_view key) { impl_->values.remove(key, impl_->writable()); }

void KeyValueStore::removeAll() { impl_->values.removeAll(impl_->writable()); }

void KeyValueStore::save() { impl_->commit(Impl::Commit::Durable); }

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const { return impl_->values.entries(); }

const std::string& KeyValueStore::path() const { return impl_->path; }

bool KeyValueStore::isPersistent() const { return impl_->writable(); }

bool KeyValueStore::hasUnsavedChanges() const { return impl_->hasUnsaved(); }

const std::string& KeyValueStore::fault() const { return impl_->writeFault; }

void KeyValueStore::endOfFrame() {
  impl_->commit(impl_->unsynced ? Impl::Commit::Durable : Impl::Commit::Frame);
}

}  // namespace citybus
