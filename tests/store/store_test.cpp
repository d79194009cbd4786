/*
 * Checks the key-value store through its own reads and through the files it leaves in a temporary
 * folder, which plain SQL, raw bytes or a second store then inspect. Writes stay pending until the
 * end of a frame, a save or the closing of the store commits them, so many tests close a store by
 * ending a scope before they judge what lasted. One group runs the same cases in memory and on a
 * file, and another plants logs in an older format for the opening store to fold in. The others
 * cover locks, damaged files and failing system calls, where the store must go on working and keep
 * the player's data.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "profile/database.h"
#include "store/older_frame_log.h"
#include "store/support.h"
#include "store/sync_count.h"

using namespace citybus;
using Type = KeyValueStore::Type;

namespace {

// Reads the bytes unchanged; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives full paths in whatever order the folder lists them, so the last one is not necessarily the
// newest. Longer names match as well: "store.db-frames" also finds a log that was moved aside
// under a name starting so.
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
    // An empty folder name asks for a store in memory.
    store_ = std::make_unique<KeyValueStore>(GetParam() ? dir_.path() : "");
  }
  KeyValueStore& store() { return *store_; }

 private:
  // Declared before the store and so destroyed after it: closing the store writes what is pending
  // and needs the folder to be there still.
  TempDir dir_;
  std::unique_ptr<KeyValueStore> store_;
};

// A read of the wrong type gives that type's zero value and converts nothing. An empty string
// therefore reads like a missing key, and only has() tells the two apart.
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
  // Exactly one entry is left: the key has a single value, not one for each type.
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
  // Commits the removal and the two other keys, so that removeAll meets values of an earlier frame
  // and not just pending ones.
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
  // Listed in byte order of the keys, as entries() returns them: the empty key first, capitals
  // before lower case. The last value is built with its length, because a plain literal would end
  // at the NUL.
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
    // Puts "gone" and "stale" in the file, so that removeAll has something committed to delete.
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
    // Commits "removed"; its removal below is then a pending change that only the closing store
    // can write.
    s.endOfFrame();
    s.remove("removed");
    // No commit and no save: closing the store writes what is pending.
  }
  KeyValueStore next(dir.path());
  EXPECT_EQ(next.entries(), expected);
  // The float must come back bit for bit, although its entry shows the short text 0.1.
  EXPECT_EQ(next.getFloat("Speed"), 0.1f);
}

TEST(StoreFile, AFramesWritesReachTheFileAtItsEnd) {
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
  // The query uses a connection of its own and so sees only what is committed, while the store
  // itself already knows the new value.
  EXPECT_EQ(sqlOne(file, gold), "<no row>");
  engine.runFrame();
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_EQ(sqlOne(file, gold), "2000");

  store.remove("Gold");
  engine.runFrame();
  EXPECT_EQ(sqlOne(file, gold), "<no row>");

  store.setInt("Gold", 5);
  // No frame is run here, so save must commit by itself.
  store.save();
  EXPECT_FALSE(store.hasUnsavedChanges());
  EXPECT_EQ(sqlOne(file, gold), "5");
}

// A new profile costs one sync: the file is made whole aside and moved into place, and the
// first commit, the profile's values, goes to a log that is new with the file.
TEST(StoreFile, ANewProfileIsMadeWithOneSync) {
  TempDir dir;
  const std::string data = dir.path("data");
  // What a creation cut short left.
  dir.write("data/store.db.new-1-0", "");
  EngineOptions options;
  options.dataDir = data;
  // Starts counting before the engine opens the store, so the making of the file is included.
  SyncCount syncs;
  Engine engine(options);
  ASSERT_TRUE(engine.service<KeyValueStore>().isPersistent());
  // Brings in the profile, whose first-start values are the pending writes that the next frame
  // commits.
  engine.service<Database>();
  engine.runFrame();
  EXPECT_EQ(syncs.count(), 1);
  const std::string file = dir.path("data/store.db");
  EXPECT_EQ(sqlOne(file, "SELECT value FROM kv WHERE key = 'Gold'"), "2000");
  EXPECT_EQ(sqlOne(file, "PRAGMA journal_mode"), "wal");
  // Both the file made aside by this run and the leftover planted above must be gone.
  EXPECT_EQ(filesIn(data, "store.db.new"), std::vector<std::string>{});
}

// A log whose file is gone belongs to no new file: none of it is read into one.
TEST(StoreFile, ALogLeftWithoutItsFileIsNotReadIntoANewOne) {
  TempDir dir;
  {
    KeyValueStore first(dir.path("old"));
    first.setInt("Gold", 7);
    first.endOfFrame();
    std::filesystem::create_directories(dir.path("new"));
    // Copied while the first store is open: SQLite folds its log into the file and deletes it when
    // the last connection closes.
    std::filesystem::copy_file(dir.path("old/store.db-wal"), dir.path("new/store.db-wal"));
  }
  KeyValueStore fresh(dir.path("new"));
  ASSERT_TRUE(fresh.isPersistent());
  // The copied log does hold a committed Gold of 7, so finding the key would mean that the log had
  // been replayed.
  EXPECT_FALSE(fresh.has("Gold"));
  fresh.setInt("Gold", 1);
  fresh.save();
  EXPECT_EQ(KeyValueStore(dir.path("new")).getInt("Gold"), 1);
}

TEST(StoreFile, TheEnginesStoreSavesWhenTheApplicationPausesAndWhenItQuits) {
  TempDir dir;
  EngineOptions o;
  o.dataDir = dir.path();
  Engine engine(o);
  KeyValueStore& store = engine.service<KeyValueStore>();
  ASSERT_TRUE(store.isPersistent());
  struct Case {
    const char* what;
    std::function<void()> event;
  };
  const std::vector<Case> cases = {
      {"pause", [&] { engine.applicationPaused(true); }},
      {"quit", [&] { engine.applicationQuits(); }},
  };
  int gold = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No frame is run before the event, so nothing else could have committed this write.
    store.setInt("Gold", ++gold);
    EXPECT_TRUE(store.hasUnsavedChanges());
    c.event();
    EXPECT_FALSE(store.hasUnsavedChanges());
  }
  // Coming back saves nothing new and loses nothing.
  store.setInt("Gold", 7);
  engine.applicationPaused(false);
  EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST(StoreFile, TwoStoresOnTheSameFileBothWriteToIt) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  {
    KeyValueStore first(dir.path());
    first.setInt("A", 1);
    first.endOfFrame();
    KeyValueStore second(dir.path());
    EXPECT_TRUE(second.isPersistent());
    EXPECT_EQ(second.getInt("A"), 1);
    second.setInt("B", 2);
    second.endOfFrame();
    EXPECT_EQ(sqlOne(file, "SELECT value FROM kv WHERE key = 'B'"), "2");
    // The first store writes again after the second has committed, which works only if neither
    // keeps a lock between its frames.
    first.setInt("C", 3);
    first.endOfFrame();
  }
  KeyValueStore third(dir.path());
  EXPECT_EQ(third.getInt("A"), 1);
  EXPECT_EQ(third.getInt("B"), 2);
  EXPECT_EQ(third.getInt("C"), 3);
}

// The frame log an older version left beside its store.
class OlderFrameLog : public ::testing::Test {
 protected:
  std::string frames(int n) const { return dir_.path("store.db-frames" + std::to_string(n)); }
  std::string dir() const { return dir_.path(); }
  // The log's lines that name `file`.
  static size_t linesNaming(const std::string& file) {
    // Counts lines rather than looking for one, so a test can tell that a fault is said once and
    // not repeated.
    size_t n = 0;
    for (const std::string& line : log::lines()) n += line.find(file) != std::string::npos;
    return n;
  }

  TempDir dir_;
};

TEST_F(OlderFrameLog, IsFoldedOnceInSequenceOrderAcrossBothFilesAndThenDeleted) {
  // The sequence numbers alternate between the files. Folded by number, Gold goes 1, 2, 3 and ends
  // at 3; one file after the other it would go 1, 3, 2 and end at 2. Name is set by record 1 and
  // removed by record 2.
  writeBytes(frames(0), OlderFrameRecord(1).setInt("Gold", 1).setString("Name", "x").bytes() +
                            OlderFrameRecord(3).setInt("Gold", 3).bytes());
  writeBytes(frames(1), OlderFrameRecord(2).setInt("Gold", 2).remove("Name").bytes() +
                            OlderFrameRecord(4).setInt("Levels_count", 2).bytes());
  log::clear();
  {
    KeyValueStore store(dir());
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.entries(), (std::vector<KeyValueStore::Entry>{{"Gold", Type::Int, "3"},
                                                                  {"Levels_count", Type::Int, "2"}}));
    EXPECT_TRUE(log::contains("an older version had logged"));
    EXPECT_FALSE(std::filesystem::exists(frames(0)));
    EXPECT_FALSE(std::filesystem::exists(frames(1)));
    store.setInt("Gold", 2750);
    store.save();
  }
  // A log that comes back (its deletion lost in a power cut) holds nothing new.
  writeBytes(frames(0), OlderFrameRecord(3).setInt("Gold", 3).bytes());
  // Sequence 3 is not above 4, the last one folded, so the record is passed over and the later
  // save stands.
  EXPECT_EQ(KeyValueStore(dir()).getInt("Gold"), 2750);
  // A clear among the records deletes what came before it.
  writeBytes(frames(0), OlderFrameRecord(5).clear().setInt("Gold", 9).bytes());
  // Sequence 5 is new and is folded. Its clear takes Levels_count away, which came from the
  // earlier fold.
  EXPECT_EQ(KeyValueStore(dir()).entries(),
            (std::vector<KeyValueStore::Entry>{{"Gold", Type::Int, "9"}}));
}

TEST_F(OlderFrameLog, DamagedBytesAreSkippedAndSaidOnceWithTheirFile) {
  // The second record has a valid checksum but a change of unknown kind in its middle: the change
  // before it counts, the one after it is dropped, and reading goes on with the third record. The
  // four letters at the end are too short to be a record.
  writeBytes(frames(0), OlderFrameRecord(1).setInt("Gold", 1).bytes() +
                            OlderFrameRecord(2).setInt("Gold", 2).junk().setInt("Lost", 1).bytes() +
                            OlderFrameRecord(3).setInt("Levels_count", 3).bytes() + "torn");
  std::string flipped = OlderFrameRecord(7).setInt("Mute", 1).bytes();
  // The payload starts at byte 16, after the magic, length and sequence, so byte 20 lies within it
  // and the checksum no longer matches.
  flipped[20] ^= 0x20;
  writeBytes(frames(1), flipped + OlderFrameRecord(8).setInt("Lang", 2).bytes());
  log::clear();
  KeyValueStore store(dir());
  EXPECT_EQ(store.getInt("Gold"), 2);
  EXPECT_FALSE(store.has("Lost"));
  EXPECT_EQ(store.getInt("Levels_count"), 3);
  // Past a damaged record nothing of that file can be trusted to be a record.
  EXPECT_FALSE(store.has("Mute"));
  EXPECT_FALSE(store.has("Lang"));
  EXPECT_TRUE(log::contains("skipped the last 4 bytes of \"" + frames(0) + "\""));
  EXPECT_TRUE(log::contains("the damaged part of 1 frame in \"" + frames(0) + "\""));
  // Both records of this file are 37 bytes long, as "Mute" and "Lang" have the same length, so
  // twice the first one's size is the whole file: 74 bytes.
  EXPECT_TRUE(log::contains("skipped the last " + std::to_string(flipped.size() * 2) +
                            " bytes of \"" + frames(1) + "\""));
  // One line for the cut-off end and one for the damaged frame.
  EXPECT_EQ(linesNaming(frames(0)), 2u);
  EXPECT_EQ(linesNaming(frames(1)), 1u);
}

TEST_F(OlderFrameLog, IsReadInPiecesWhateverTheSizeOfItsRecords) {
  std::string bytes;
  uint64_t sequence = 0;
  // Each of these records takes 1037 bytes, an odd size, so their ends drift against the ends of
  // evenly sized pieces and many are split between two.
  for (int i = 0; i < 300; ++i)
    bytes += OlderFrameRecord(++sequence).setString("Small", std::string(999, 'a' + i % 26)).bytes();
  // One record far larger than its neighbours, with small ones after it, so the reader has to find
  // its place again behind it.
  const std::string big(300 * 1024, 'b');
  bytes += OlderFrameRecord(++sequence).setString("Big", big).setInt("Gold", 7).bytes();
  for (int i = 0; i < 50; ++i) bytes += OlderFrameRecord(++sequence).setInt("Count", i).bytes();
  writeBytes(frames(0), bytes);
  KeyValueStore store(dir());
  // The last small record wins: 299 % 26 is 13, so the value is all "n".
  EXPECT_EQ(store.getString("Small"), std::string(999, 'a' + 299 % 26));
  EXPECT_EQ(store.getString("Big"), big);
  EXPECT_EQ(store.getInt("Gold"), 7);
  EXPECT_EQ(store.getInt("Count"), 49);
}

TEST_F(OlderFrameLog, AFileThatCannotBeReadIsMovedAsideAndTheOtherStillFolds) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* said;
  };
  // Reading these blindly could block or never end: a FIFO without a writer stalls whoever opens
  // it, and /dev/zero has no end.
  const Case cases[] = {
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "folder"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "not a plain file"},
      {"a link", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a plain file"},
      {"64 GiB, sparse",
       [](const std::string& p) {
         // The huge file begins with an intact record of a higher sequence number than the good
         // log. Gold still has to come out as 2800, so not even that record may be folded.
         writeBytes(p, OlderFrameRecord(9).setInt("Gold", 1).bytes());
         // Resizing leaves a hole, so the 64 GiB take up next to no disk space.
         std::filesystem::resize_file(p, 64ull << 30);
       },
       "more than a run ever logged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.path("store.db");
    writeBytes(file + "-frames0", OlderFrameRecord(5).setInt("Gold", 2800).bytes());
    c.make(file + "-frames1");
    log::clear();
    {
      KeyValueStore store(dir.path());
      ASSERT_TRUE(store.isPersistent());
      EXPECT_EQ(store.getInt("Gold"), 2800);
      EXPECT_TRUE(log::contains(c.said));
      EXPECT_TRUE(log::contains("moved it to"));
      // The good log has been folded and deleted, and the prefix also matches the moved one, so
      // exactly one name remains.
      EXPECT_EQ(filesIn(dir.path(), "store.db-frames").size(), 1u) << "only the moved one is left";
      EXPECT_EQ(filesIn(dir.path(), "store.db-frames1.unusable-").size(), 1u);
      store.setInt("Gold", 2750);
      store.save();
    }
    EXPECT_EQ(KeyValueStore(dir.path()).getInt("Gold"), 2750) << "nothing is folded over it later";
  }
}

// Holds the store as an older version's running game, or another program, would.
struct Holder {
  const char* name;
  // The lock lasts as long as the pointer returned. Its type is erased so that a database
  // connection and a file descriptor can be held in the same way.
  std::function<std::shared_ptr<void>(const std::string& file)> hold;
  const char* said;
};

std::shared_ptr<void> holdWriteLock(const std::string& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, without anything being written; closing the connection
  // rolls the transaction back and frees the lock.
  EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  return std::shared_ptr<sqlite3>(db, [](sqlite3* d) { sqlite3_close(d); });
}

std::shared_ptr<void> holdFrameLog(const std::string& file) {
  // Opens without creating, so the log must have been written before this is called.
  int fd = open((file + "-frames0").c_str(), O_RDWR);
  // This lock belongs to the opened file and not to the process, so it also shuts out the store
  // under test, which opens the log again in the same process.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  return std::shared_ptr<int>(new int(fd), [](int* f) {
    close(*f);
    delete f;
  });
}

TEST_F(OlderFrameLog, AStoreLockedAsTheGameStartsIsWaitedForBriefly) {
  const std::string file = dir_.path("store.db");
  { KeyValueStore(dir()).setInt("Gold", 2500); }
  writeBytes(frames(0), OlderFrameRecord(1).setInt("Gold", 2800).setInt("Levels_count", 2).bytes());
  auto held = holdWriteLock(file);
  // Lets go from a second thread, because the engine's construction below opens the store while
  // the lock is still held.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    held.reset();
  });
  EngineOptions options;
  options.dataDir = dir();
  Engine engine(options);
  KeyValueStore& store = engine.service<KeyValueStore>();
  // Joined before the checks: the thread uses `held` by reference and must be done before any way
  // out of the test.
  release.join();
  EXPECT_TRUE(store.isPersistent()) << store.fault();
  EXPECT_EQ(store.getInt("Gold"), 2800);
  EXPECT_FALSE(std::filesystem::exists(frames(0)));
}

TEST_F(OlderFrameLog, ALogThatCannotBeFoldedNowIsLeftAndTheRunKeepsItsProgressInMemory) {
  const std::string file = dir_.path("store.db");
  const Holder holders[] = {
      {"another program holds the write lock", holdWriteLock, "database is locked"},
      {"an older version still runs", holdFrameLog, "an older version of the game is running"},
  };
  // Runs on across both cases, which share a folder. The first case folds sequence 1, so a second
  // log starting at 1 again would be passed over as old.
  uint64_t sequence = 0;
  for (const Holder& h : holders) {
    SCOPED_TRACE(h.name);
    { KeyValueStore(dir()).setInt("Gold", 2500); }
    writeBytes(frames(0), OlderFrameRecord(++sequence).setInt("Gold", 2800).bytes());
    {
      auto held = h.hold(file);
      log::clear();
      KeyValueStore store(dir());
      EXPECT_FALSE(store.isPersistent());
      EXPECT_NE(store.fault().find(h.said), std::string::npos) << store.fault();
      EXPECT_NE(store.fault().find("left for the next start"), std::string::npos);
      EXPECT_TRUE(log::contains("kept in memory only"));
      EXPECT_EQ(store.getInt("Gold"), 2500) << "the profile still reads";
      // Must stay in memory. Were it to reach the file, or the log be lost, the next start would
      // not read 2800.
      store.setInt("Gold", 1);
      store.save();
    }
    EXPECT_TRUE(std::filesystem::exists(frames(0)));
    // Reads 2800 and not 2500: the log left in place is newer than the value in the file.
    EXPECT_EQ(KeyValueStore(dir()).getInt("Gold"), 2800) << "the next start folds it";
  }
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
    // A large value in every save makes the log grow fast and gives the writer thread more to do.
    store.setString("Blob", std::string(5000, static_cast<char>('a' + i % 26)));
    store.save();
    // Adds 0 or 1, so a failure tells how many of the 300 saves came back too early.
    uncommitted += store.hasUnsavedChanges();
  }
  EXPECT_EQ(uncommitted, 0) << "saves returned with their writes left for a later frame";
  EXPECT_EQ(sqlSoon(dir.path("store.db"), "SELECT value FROM kv WHERE key = 'Gold'", "299"), "299");
}

TEST(StoreFile, ACorruptFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  Random random(3);
  // The second round damages the file that the first one started afresh, so two copies must stand
  // side by side.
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
    // One copy for each round so far: the second must not replace the first.
    ASSERT_EQ(aside.size(), static_cast<size_t>(round));
    EXPECT_EQ(readFile(aside.back()).size(), garbage.size());
    bool kept = false;
    // The folder's order says nothing about age, so every copy is compared with this round's
    // bytes.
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
  // Keeps its state in static members, as SQLite takes plain function pointers and a lambda passed
  // as one cannot capture. So only one of these may live at a time.
  FailingOpen(int rc, int sysErrno) {
    rc_ = rc;
    errno_ = sysErrno;
    real_ = sqlite3_vfs_find(nullptr);
    // Starts as a copy of the real layer, so whatever is not replaced below behaves as usual.
    vfs_ = *real_;
    vfs_.zName = "failing-open";
    vfs_.pNext = nullptr;
    vfs_.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
      // Fails the opening of the database file itself; other files, such as logs, go to the real
      // layer, which is passed its own pointer and not this copy.
      if (flags & SQLITE_OPEN_MAIN_DB) return rc_;
      return real_->xOpen(real_, name, file, flags, out);
    };
    vfs_.xGetLastError = [](sqlite3_vfs*, int, char*) { return errno_; };
    // The 1 makes it the default, which a store opened without naming a layer gets. SQLite keeps
    // the pointer, so the object must stay where it is until it is unregistered.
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
    // Taken after the store has closed, when its log has been folded in, so the bytes hold the
    // whole profile.
    const std::string before = readFile(dir.path("store.db"));
    log::clear();
    {
      // Declared before the store and so destroyed after it, as the store may use this layer until
      // it closes.
      FailingOpen failing(c.rc, c.sysErrno);
      KeyValueStore store(dir.path());
      EXPECT_FALSE(store.isPersistent());
      EXPECT_TRUE(log::contains(c.said)) << "the message says what happened";
      EXPECT_TRUE(log::contains("kept in memory only"));
      // Being unable to open a file does not prove it damaged; treating it as corrupt would move a
      // good profile aside.
      EXPECT_FALSE(log::contains("corrupt"));
      store.setInt("Gold", 1);
      store.save();
      EXPECT_EQ(store.getInt("Gold"), 1);
    }
    EXPECT_TRUE(filesIn(dir.path(), "store.db.corrupt").empty()) << "nothing was moved aside";
    // Byte for byte the same, although the run wrote and saved a Gold of 1.
    EXPECT_EQ(readFile(dir.path("store.db")), before);
    EXPECT_EQ(KeyValueStore(dir.path()).getInt("Gold"), 262560);
  }
}

TEST(StoreFile, ValuesNoStoreTypeHoldsAreReadAsTextRatherThanDropped) {
  TempDir dir;
  const std::string file = dir.path("store.db");
  { KeyValueStore(dir.path()).setInt("Gold", 5); }
  // Goes around the store to plant a blob of eight bytes, with a NUL and a control byte at its
  // end; the number below is beyond an int's 2147483647.
  sqlOne(file, "REPLACE INTO kv (key, value) VALUES ('Gold', x'3236323536300001')");
  sqlOne(file, "REPLACE INTO kv (key, value) VALUES ('Big', 3000000000)");
  log::clear();
  KeyValueStore store(dir.path());
  // The blob keeps all eight bytes, hence the explicit length, and the large number becomes its
  // digits. The rows could not be read as ints without losing something.
  EXPECT_EQ(store.entries(), (std::vector<KeyValueStore::Entry>{
                                 {"Big", Type::String, "3000000000"},
                                 {"Gold", Type::String, std::string("262560\0\1", 8)}}));
  EXPECT_TRUE(log::contains("\"Gold\"")) << "each is reported";
  EXPECT_TRUE(log::contains("\"Big\""));
}

TEST(StoreFile, AFolderThatCannotBeMadeLeavesAWorkingStoreInMemory) {
  TempDir dir;
  // A plain file stands where the parent folder should be, so creating the folder fails for root
  // too, whom permissions would not stop.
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
    // Past the limit the system sends this signal, which would end the process; ignored, it lets
    // the write fail with an error that the store can handle.
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered, so the process can raise it again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { lift(); }
  // Puts back the limit and the signal's handling; a second call, such as the destructor's, merely
  // sets the same values again.
  void lift() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// The writer thread starts when the log first grows past its mark and copies it into the file
// while the store stays open (the close would copy it too, so only the file's size tells).
TEST(StoreFile, ALogThatGrowsIsCopiedIntoTheFileWhileTheStoreIsOpen) {
  namespace fs = std::filesystem;
  TempDir dir;
  KeyValueStore store(dir.path());
  // Eight values of 256 KiB make 2 MiB of log, twice the file size waited for below.
  for (int i = 0; i < 8; ++i) {
    store.setString("Big" + std::to_string(i), std::string(256 << 10, static_cast<char>('a' + i)));
    store.endOfFrame();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The copying runs on its own thread, so the size is polled; the deadline turns a copy that
  // never happens into a failed check instead of an endless loop.
  while (fs::file_size(dir.path("store.db")) < (1u << 20) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(fs::file_size(dir.path("store.db")), 1u << 20);
  // Reads still find the newest value after its log has been copied.
  EXPECT_EQ(store.getString("Big7").size(), 256u << 10);
}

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
      // The limit applies to each file, so it is set 64 KiB above the larger of the two: what
      // exists stays usable, while the 4 MiB value cannot fit.
      auto size = std::max(fs::file_size(dir.path("store.db")), fs::file_size(dir.path("store.db-wal")));
      FileSizeLimit full(size + 64 * 1024);
      store.setString("Big", big);
      store.setInt("Gold", 2);
      store.endOfFrame();
      EXPECT_TRUE(store.hasUnsavedChanges());
      EXPECT_TRUE(log::contains("cannot write to"));
      // Reads give the new value although its commit failed, as the write is still held in memory.
      EXPECT_EQ(store.getInt("Gold"), 2);
      store.save();
      // A save has no better luck than a frame's end, and must not pass the writes off as
      // committed.
      EXPECT_TRUE(store.hasUnsavedChanges());
    }
    // The scope's end has lifted the limit. No new value is set here, so this commit can only be
    // the retry of the writes that were kept.
    store.endOfFrame();
    EXPECT_FALSE(store.hasUnsavedChanges());
    EXPECT_TRUE(log::contains("works again"));
  }
  KeyValueStore next(dir.path());
  // Both writes of the failed frame arrive, read by a store that has nothing but the files.
  EXPECT_EQ(next.getInt("Gold"), 2);
  EXPECT_EQ(next.getString("Big").size(), big.size());
}

}  // namespace
