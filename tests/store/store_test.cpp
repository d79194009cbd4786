#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/store_log.h"
#include "store/support.h"

using namespace citybus;
using Type = KeyValueStore::Type;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> filesIn(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path().string());
  return found;
}

// The same reads hold for a store in memory and for one on a file.
class StoreKinds : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    store_ = std::make_unique<KeyValueStore>(GetParam() ? dir_.path() : "");
  }
  KeyValueStore& store() { return *store_; }

 private:
  TempDir dir_;
  std::unique_ptr<KeyValueStore> store_;
};

TEST_P(StoreKinds, ReadsGiveTheValueOnlyForTheTypeTheKeyHolds) {
  KeyValueStore& s = store();
  s.setInt("i", 7);
  s.setFloat("f", 2.5f);
  s.setString("s", "text");
  s.setString("empty", "");
  struct Case {
    const char* key;
    int i;
    float f;
    const char* s;
    bool has;
  };
  const Case cases[] = {
      {"i", 7, 0.0f, "", true},
      {"f", 0, 2.5f, "", true},
      {"s", 0, 0.0f, "text", true},
      {"empty", 0, 0.0f, "", true},
      {"missing", 0, 0.0f, "", false},
      {"I", 0, 0.0f, "", false},  // keys are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getInt(c.key), c.i);
    EXPECT_EQ(s.getFloat(c.key), c.f);
    EXPECT_EQ(s.getString(c.key), c.s);
    EXPECT_EQ(s.has(c.key), c.has);
  }
}

TEST_P(StoreKinds, WritingAnotherTypeReplacesTheKeysType) {
  KeyValueStore& s = store();
  s.setInt("k", 1);
  s.setString("k", "one");
  EXPECT_EQ(s.getInt("k"), 0);
  EXPECT_EQ(s.getString("k"), "one");
  s.setFloat("k", 1.5f);
  EXPECT_EQ(s.getString("k"), "");
  EXPECT_EQ(s.entries(), (std::vector<KeyValueStore::Entry>{{"k", Type::Float, "1.5"}}));
}

TEST_P(StoreKinds, RemoveDeletesOneKeyAndRemoveAllEveryKey) {
  KeyValueStore& s = store();
  s.setInt("a", 1);
  s.setString("b", "two");
  s.setFloat("c", 3.0f);
  s.remove("a");
  s.remove("never written");
  EXPECT_FALSE(s.has("a"));
  EXPECT_EQ(s.getInt("a"), 0);
  EXPECT_EQ(s.getString("b"), "two");
  s.endOfFrame();
  s.removeAll();
  EXPECT_FALSE(s.has("b"));
  EXPECT_FALSE(s.has("c"));
  EXPECT_TRUE(s.entries().empty());
  s.setInt("a", 4);
  EXPECT_EQ(s.getInt("a"), 4);
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, StoreKinds, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(StoreFile, WhatOneStoreWroteTheNextOneReads) {
  TempDir dir;
  const std::vector<KeyValueStore::Entry> expected = {
      {"", Type::String, "empty key"},
      {"FREE 1", Type::Int, "1"},
      {"Gold", Type::Int, "-2147483648"},
      {"Levels_0", Type::String, "1"},  // a number kept as text stays text
      {"Max", Type::Int, "2147483647"},
      {"Speed", Type::Float, "0.1"},
      {"Tiny", Type::Float, "-1e-38"},
      {"Version", Type::String, "2.0.0 \"é\" ' ; DROP TABLE kv; --"},
      {"nul", Type::String, std::string("a\0b", 3)},
  };
  {
    KeyValueStore s(dir.path());
    s.setString("gone", "x");
    s.setInt("stale", 9);
    s.endOfFrame();
    s.removeAll();  // deletes what earlier frames committed too
    s.setString("", "empty key");
    s.setInt("FREE 1", 1);
    s.setInt("Gold", INT_MIN);
    s.setString("Levels_0", "1");
    s.setInt("Max", INT_MAX);
    s.setFloat("Speed", 0.1f);
    s.setFloat("Tiny", -1e-38f);
    s.setString("Version", "2.0.0 \"é\" ' ; DROP TABLE kv; --");
    s.setString("nul", std::string("a\0b", 3));
    s.setInt("removed", 5);
    s.endOfFrame();
    s.remove("removed");
    // No commit and no save: closing the store writes what is pending.
  }
  KeyValueStore next(dir.path());
  EXPECT_EQ(next.entries(), expected);
  EXPECT_EQ(next.getFloat("Speed"), 0.1f);
}

TEST(StoreFile, AFramesWritesAreLoggedAtItsEndAndReachTheFileSoonAfter) {
  TempDir dir;
  EngineOptions options;
  options.dataDir = dir.path();
  Engine engine(options);
  KeyValueStore& store = engine.service<KeyValueStore>();
  const std::string file = dir.path("store.db");
  EXPECT_EQ(store.path(), file);
  const std::string gold = "SELECT value FROM kv WHERE key = 'Gold'";

  store.setInt("Gold", 2000);
  EXPECT_TRUE(store.hasUnsavedChanges());
  EXPECT_EQ(sqlOne(file, gold), "<no row>");
  engine.runFrame();
  EXPECT_FALSE(store.hasUnsavedChanges()) << "the frame's commit logged it";
  EXPECT_EQ(sqlSoon(file, gold, "2000"), "2000");

  store.remove("Gold");
  engine.runFrame();
  EXPECT_EQ(sqlSoon(file, gold, "<no row>"), "<no row>");

  store.setInt("Gold", 5);
  store.save();
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_EQ(sqlSoon(file, gold, "5"), "5");
}

TEST(StoreFile, ASecondStoreOnTheSameFileCommitsToItDirectly) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  {
    KeyValueStore first(dir.path());
    first.setInt("A", 1);
    first.endOfFrame();
    log::clear();
    KeyValueStore second(dir.path());
    EXPECT_TRUE(log::contains("commits to it directly"));
    EXPECT_TRUE(second.isPersistent());
    second.setInt("B", 2);
    second.endOfFrame();
    EXPECT_EQ(sqlOne(file, "SELECT value FROM kv WHERE key = 'B'"), "2");
    first.setInt("C", 3);
    first.endOfFrame();
  }
  KeyValueStore third(dir.path());
  EXPECT_EQ(third.getInt("A"), 1);
  EXPECT_EQ(third.getInt("B"), 2);
  EXPECT_EQ(third.getInt("C"), 3);
}

TEST(StoreFrameLog, ReadingStopsAtTheFirstTornOrDamagedRecord) {
  store_log::RecordWriter writer;
  std::string bytes;
  for (uint64_t n = 1; n <= 3; ++n) {
    writer.begin(n);
    writer.set("Gold", Type::Int, static_cast<int>(n), 0, "");
    writer.set("Name", Type::String, 0, 0, std::string(n, 'x'));
    writer.remove("Old");
    bytes += writer.end();
  }
  const size_t one = bytes.size() / 3;
  struct Case {
    const char* name;
    std::string bytes;
    size_t records;
  };
  std::string flipped = bytes;
  flipped[one + one / 2] ^= 0x20;
  const Case cases[] = {
      {"intact", bytes, 3},
      {"cut short", bytes.substr(0, bytes.size() - 1), 2},
      {"only a header", bytes.substr(0, one + 8), 1},
      {"a byte changed in the second", flipped, 1},
      {"zeros after", bytes + std::string(64, '\0'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto records = store_log::parse(c.bytes);
    ASSERT_EQ(records.size(), c.records);
    for (size_t r = 0; r < records.size(); ++r) EXPECT_EQ(records[r].sequence, r + 1);
  }
  auto records = store_log::parse(bytes);
  std::vector<std::string> ops;
  EXPECT_TRUE(store_log::forEachOp(records[1].payload, [&](const store_log::Op& op) {
    ops.push_back(std::string(op.key) + "=" +
                  (op.kind == store_log::Op::Kind::Remove ? "removed"
                   : op.type == Type::Int                 ? std::to_string(op.i)
                                                          : std::string(op.s)));
  }));
  EXPECT_EQ(ops, (std::vector<std::string>{"Gold=2", "Name=xx", "Old=removed"}));
}

TEST(StoreFrameLog, AtOpenOnlyRecordsNotYetInTheFileAreFoldedAndJunkAfterThemIsSkipped) {
  TempDir dir;
  const std::string frames = dir.path("store.db-frames0");
  std::string stale;
  {
    KeyValueStore store(dir.path());
    store.setInt("Gold", 1);
    store.endOfFrame();
    stale = readFile(frames);  // the record of Gold 1, folded later
    store.setInt("Gold", 2);
    store.endOfFrame();
  }
  EXPECT_EQ(std::filesystem::file_size(frames), 0u) << "a store that closes leaves no log";
  std::ofstream(frames, std::ios::binary) << stale << "torn";
  EXPECT_EQ(KeyValueStore(dir.path()).getInt("Gold"), 2) << "the stale record is not folded again";

  // A record the file has not seen yet (the run was killed before its fold) is.
  store_log::RecordWriter writer;
  writer.begin(1000);
  writer.set("Gold", Type::Int, 3, 0, "");
  std::ofstream(frames, std::ios::binary) << writer.end() << "torn";
  EXPECT_EQ(KeyValueStore(dir.path()).getInt("Gold"), 3);
  EXPECT_EQ(sqlOne(dir.path("store.db"), "SELECT value FROM kv WHERE key = 'Gold'"), "3");
}

TEST(StoreFile, SaveHasCommittedWhenItReturnsWhileTheWriterThreadSyncs) {
  TempDir dir;
  EngineOptions options;
  options.dataDir = dir.path();
  Engine engine(options);
  KeyValueStore& store = engine.service<KeyValueStore>();
  // Each save hands a sync to the writer thread, which then starts SQLite's log over; saves
  // coming fast on each other's heels find it at that work.
  int uncommitted = 0;
  for (int i = 0; i < 300; ++i) {
    store.setInt("Gold", i);
    store.setString("Blob", std::string(5000, static_cast<char>('a' + i % 26)));
    store.save();
    uncommitted += store.hasUnsavedChanges();
  }
  EXPECT_EQ(uncommitted, 0) << "saves returned with their writes left for a later frame";
  EXPECT_EQ(sqlSoon(dir.path("store.db"), "SELECT value FROM kv WHERE key = 'Gold'", "299"), "299");
}

TEST(StoreFile, ACorruptFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  Random random(3);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    std::string garbage(8192, '\0');
    for (char& c : garbage) c = static_cast<char>(random.range(0, 256));
    std::ofstream(file, std::ios::binary) << garbage;
    log::clear();

    KeyValueStore store(dir.path());
    EXPECT_TRUE(log::contains("is corrupt")) << "the fault is reported";
    EXPECT_TRUE(store.isPersistent());
    EXPECT_TRUE(store.entries().empty());
    // Each fault keeps its own copy, also within the same second.
    auto aside = filesIn(dir.path(), "store.db.corrupt-");
    ASSERT_EQ(aside.size(), static_cast<size_t>(round));
    EXPECT_EQ(readFile(aside.back()).size(), garbage.size());
    bool kept = false;
    for (const auto& a : aside) kept = kept || readFile(a) == garbage;
    EXPECT_TRUE(kept) << "the corrupt bytes are kept as they were";

    store.setInt("Gold", round);
    store.save();
  }
  KeyValueStore again(dir.path());
  EXPECT_EQ(again.getInt("Gold"), 2);
  EXPECT_EQ(sqlOne(file, "PRAGMA integrity_check"), "ok");
}

// Makes SQLite's opening of a store file fail as the system would fail it, also for a test
// running as root, whom file modes do not stop. It stands in as the default file layer while
// it lives.
class FailingOpen {
 public:
  FailingOpen(int rc, int sysErrno) {
    rc_ = rc;
    errno_ = sysErrno;
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "failing-open";
    vfs_.pNext = nullptr;
    vfs_.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
      if (flags & SQLITE_OPEN_MAIN_DB) return rc_;
      return real_->xOpen(real_, name, file, flags, out);
    };
    vfs_.xGetLastError = [](sqlite3_vfs*, int, char*) { return errno_; };
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingOpen() { sqlite3_vfs_unregister(&vfs_); }

 private:
  static inline int rc_ = SQLITE_OK;
  static inline int errno_ = 0;
  static inline sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};

TEST(StoreFile, AGoodFileThatCannotBeOpenedNowIsLeftAloneAndTheRunGoesOnInMemory) {
  struct Case {
    const char* name;
    int rc;
    int sysErrno;
    const char* said;
  };
  const Case cases[] = {
      {"another user's file", SQLITE_CANTOPEN, EACCES, "Permission denied"},
      {"locked", SQLITE_BUSY, 0, "locked"},
      {"disk full", SQLITE_FULL, ENOSPC, "disk is full"},
      {"read error", SQLITE_IOERR_READ, EIO, "Input/output error"},
      {"no access", SQLITE_PERM, 0, "permission denied"},
      {"read only", SQLITE_READONLY, 0, "readonly"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    { KeyValueStore(dir.path()).setInt("Gold", 262560); }
    const std::string before = readFile(dir.path("store.db"));
    log::clear();
    {
      FailingOpen failing(c.rc, c.sysErrno);
      KeyValueStore store(dir.path());
      EXPECT_FALSE(store.isPersistent());
      EXPECT_TRUE(log::contains(c.said)) << "the message says what happened";
      EXPECT_TRUE(log::contains("kept in memory only"));
      EXPECT_FALSE(log::contains("corrupt"));
      store.setInt("Gold", 1);
      store.save();
      EXPECT_EQ(store.getInt("Gold"), 1);
    }
    EXPECT_TRUE(filesIn(dir.path(), "store.db.corrupt").empty()) << "nothing was moved aside";
    EXPECT_EQ(readFile(dir.path("store.db")), before);
    EXPECT_EQ(KeyValueStore(dir.path()).getInt("Gold"), 262560);
  }
}

TEST(StoreFile, ValuesNoStoreTypeHoldsAreReadAsTextRatherThanDropped) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  { KeyValueStore(dir.path()).setInt("Gold", 5); }
  sqlOne(file, "REPLACE INTO kv (key, value) VALUES ('Gold', x'3236323536300001')");
  sqlOne(file, "REPLACE INTO kv (key, value) VALUES ('Big', 3000000000)");
  log::clear();
  KeyValueStore store(dir.path());
  EXPECT_EQ(store.entries(), (std::vector<KeyValueStore::Entry>{
                                 {"Big", Type::String, "3000000000"},
                                 {"Gold", Type::String, std::string("262560\0\1", 8)}}));
  EXPECT_TRUE(log::contains("\"Gold\"")) << "each is reported";
  EXPECT_TRUE(log::contains("\"Big\""));
}

TEST(StoreFile, AFolderThatCannotBeMadeLeavesAWorkingStoreInMemory) {
  TempDir dir;
  std::ofstream(dir.path("plain file")) << "x";
  log::clear();
  KeyValueStore store(dir.path("plain file/citybus"));
  EXPECT_TRUE(log::contains("cannot create the folder"));
  EXPECT_FALSE(store.isPersistent());
  store.setInt("Gold", 3);
  store.save();
  EXPECT_EQ(store.getInt("Gold"), 3);
}

// Holds the size of the files this process may write, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { lift(); }
  void lift() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

TEST(StoreFile, AFailedWriteIsReportedKeptAndRetriedAtTheNextCommit) {
  TempDir dir;
  const std::string big(4 << 20, 'x');
  {
    KeyValueStore store(dir.path());
    store.setInt("Gold", 1);
    store.endOfFrame();
    log::clear();
    {
      namespace fs = std::filesystem;
      auto size = std::max(fs::file_size(dir.path("store.db")), fs::file_size(dir.path("store.db-wal")));
      FileSizeLimit full(size + 64 * 1024);
      store.setString("Big", big);
      store.setInt("Gold", 2);
      store.endOfFrame();
      EXPECT_TRUE(store.hasUnsavedChanges());
      EXPECT_TRUE(log::contains("cannot write to"));
      EXPECT_EQ(store.getInt("Gold"), 2);
      store.save();
      EXPECT_TRUE(store.hasUnsavedChanges());
    }
    store.endOfFrame();
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_TRUE(log::contains("works again"));
  }
  KeyValueStore next(dir.path());
  EXPECT_EQ(next.getInt("Gold"), 2);
  EXPECT_EQ(next.getString("Big").size(), big.size());
}

}  // namespace
