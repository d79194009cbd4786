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

TEST(StoreFile, TheEngineCommitsAFramesWritesAtItsEnd) {
  TempDir dir;
  EngineOptions options;
  options.dataDir = dir.path();
  Engine engine(options);
  KeyValueStore& store = engine.service<KeyValueStore>();
  const std::string file = dir.path("store.db");
  EXPECT_EQ(store.path(), file);
  const std::string gold = "SELECT value FROM kv WHERE key = 'Gold'";

  store.setInt("Gold", 2000);
  EXPECT_EQ(sqlOne(file, gold), "<no row>");
  EXPECT_TRUE(store.hasUnsavedChanges());
  engine.runFrame();
  EXPECT_EQ(sqlOne(file, gold), "2000");
  EXPECT_FALSE(store.hasUnsavedChanges());

  store.remove("Gold");
  engine.runFrame();
  EXPECT_EQ(sqlOne(file, gold), "<no row>");

  store.setInt("Gold", 5);
  store.save();
  EXPECT_EQ(sqlOne(file, gold), "5");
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
    EXPECT_TRUE(log::contains("is corrupt or unreadable")) << "the fault is reported";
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
