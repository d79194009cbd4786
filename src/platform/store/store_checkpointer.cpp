#include "platform/store_checkpointer.h"

#include <chrono>

#include "platform/log.h"

namespace citybus::store_sqlite {

namespace {
constexpr auto kRetry = std::chrono::seconds(1);
}

Checkpointer::Checkpointer(const std::string& path, std::mutex& fileMutex)
    : path_(path), fileMutex_(fileMutex) {}

Checkpointer::~Checkpointer() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Checkpointer::request() {
  {
    std::lock_guard lock(mutex_);
    wanted_ = true;
  }
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  // Its lines go to the log of the engine whose thread asked first.
  thread_ = std::thread([this, &buffer = log::bound()] {
    log::Bind bind(buffer);
    open();
    loop();
  });
}

void Checkpointer::open() {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db_.reset(raw);
  sqlite3_extended_result_codes(raw, 1);
  // Reading once binds this connection to the file's write-ahead log.
  sqlite3_exec(raw, "PRAGMA synchronous=NORMAL; SELECT count(*) FROM sqlite_schema;", nullptr,
               nullptr, nullptr);
}

void Checkpointer::loop() {
  std::unique_lock lock(mutex_);
  bool retrying = false;
  for (;;) {
    auto due = [this] { return wanted_ || stopping_; };
    if (retrying)
      wake_.wait_for(lock, kRetry, due);
    else
      wake_.wait(lock, due);
    if (stopping_) return;  // closing the last connection checkpoints the log
    wanted_ = false;
    lock.unlock();
    retrying = !checkpoint();
    lock.lock();
  }
}

bool Checkpointer::checkpoint() {
  int logFrames = 0;
  int copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                     &copied);
  if (rc != SQLITE_OK) {
    if (!failing_)
      log::error("save store: cannot copy the write-ahead log into " +
                 inQuotes(sqlite3_db_filename(db_.get(), nullptr)) + " (" +
                 sqlite3_errmsg(db_.get()) + "); retrying");
    failing_ = true;
    return false;
  }
  // A log that is not copied to its end (a commit came in meanwhile) is finished next round.
  if (copied < logFrames) return false;
  if (failing_) log::info("save store: copying the write-ahead log works again");
  failing_ = false;
  if (logFrames > 0) restartLog();
  return true;
}

// The first commit after a complete checkpoint starts the log over and syncs its new header;
// making that commit here keeps the sync off the main thread, whose commits skip a frame while
// this holds the file.
void Checkpointer::restartLog() {
  std::lock_guard file(fileMutex_);
  sqlite3_exec(db_.get(), "REPLACE INTO meta (key, value) VALUES ('synced', datetime('now'))",
               nullptr, nullptr, nullptr);
}

}  // namespace citybus::store_sqlite
