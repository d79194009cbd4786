#include "platform/store_new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/store_sqlite.h"

namespace citybus::store_new_file {

namespace fs = std::filesystem;
using namespace store_sqlite;

namespace {

constexpr const char* kBeingMade = ".new-";

// The system's reason, and what failed of making the file.
std::string systemFault(const char* doing) {
  return std::string(std::strerror(errno)) + ", " + doing;
}

void removeWithJournals(const std::string& path) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

// A fresh name beside `path` for the file being made, taken by making it empty.
std::string takeName(const std::string& path, std::string& why) {
  for (int n = 0;; ++n) {
    std::string name = path + kBeingMade + std::to_string(::getpid()) + "-" + std::to_string(n);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) {
      why = systemFault("creating the new file");
      return {};
    }
  }
}

// Writes the empty store into the file `aside`, with neither a journal nor a sync: a power cut
// meanwhile leaves only this file, which nothing reads. The tables go straight into the file,
// which is then marked for the write-ahead log.
bool build(const std::string& aside, std::string& why) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(aside.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(raw,
                      (std::string("PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN;") +
                       kTables + "COMMIT;")
                          .c_str(),
                      nullptr, nullptr, nullptr);
  std::string mode = rc == SQLITE_OK ? single(raw, "PRAGMA journal_mode=WAL", rc) : "";
  if (rc != SQLITE_OK) {
    why = faultText(raw, rc);
    return false;
  }
  if (mode != "wal") {
    why = "the write-ahead log cannot be used (journal mode " + mode + ")";
    return false;
  }
  if (sqlite3_close(db.release()) != SQLITE_OK) {
    why = "the new file cannot be closed";
    return false;
  }
  return true;
}

bool syncFile(const std::string& path, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    why = systemFault("syncing the new file");
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Moves `from` to `to` unless `to` exists; false, with errno, otherwise.
bool moveIfFree(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot refuse to replace: the check and the move are then two steps.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::access(to.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Files a creation cut short left beside `path` (by a kill or a power cut).
void removeLeftovers(const std::string& path) {
  const fs::path store(path);
  const std::string prefix = store.filename().string() + kBeingMade;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(store.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) fs::remove(entry.path(), ec);
  }
}

}  // namespace

Made make(const std::string& path, std::string& why) {
  const std::string aside = takeName(path, why);
  if (aside.empty()) return Made::Failed;
  if (!build(aside, why) || !syncFile(aside, why)) {
    removeWithJournals(aside);
    return fs::exists(path) ? Made::Elsewhere : Made::Failed;
  }
  if (!moveIfFree(aside, path)) {
    const int err = errno;
    removeWithJournals(aside);
    // Another process made the file meanwhile (and may have taken this one away as a leftover).
    if (err == EEXIST || (err == ENOENT && fs::exists(path))) return Made::Elsewhere;
    errno = err;
    why = systemFault("moving the new file into place");
    return Made::Failed;
  }
  removeLeftovers(path);
  return Made::Yes;
}

}  // namespace citybus::store_new_file
