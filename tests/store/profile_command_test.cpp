// `citybus profile`, run as its own process on a store that the test reads and writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/store.h"
#include "profile/database.h"
#include "store/support.h"
#include "support/citybus_process.h"

using namespace citybus;
using Type = KeyValueStore::Type;

namespace {

// Runs `citybus --data-dir DIR profile ARGS...` with `input` on its standard input.
Outcome profile(const TempDir& dir, std::vector<std::string> args, const std::string& input = "") {
  // The store lies in a subfolder that the test does not make, so a case can begin with no profile
  // folder at all.
  args.insert(args.begin(), {"--data-dir", dir.path("data"), "profile"});
  return runCitybus(dir.path(), std::move(args), input);
}

// The entries of `key`, among the first-start values a set may have made beside it.
std::vector<KeyValueStore::Entry> entriesOf(const KeyValueStore& store, const std::string& key) {
  // Returns a list so that one comparison checks the key's type, its value and that it is there
  // exactly once.
  std::vector<KeyValueStore::Entry> out;
  for (const auto& e : store.entries())
    if (e.key == key) out.push_back(e);
  return out;
}

// Without a flag, text that reads as a whole number becomes an int, other finite numbers a float
// and the rest a string; a flag overrides this. The value is compared as the store gives it back,
// so "1e3" returns as "1000".
TEST(ProfileCommand, SetTakesTheTypeFromTheValueOrFromItsFlag) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    Type type;
    std::string value;
  };
  const std::vector<Case> cases = {
      {{"12"}, Type::Int, "12"},
      {{"-5"}, Type::Int, "-5"},
      {{"1.5"}, Type::Float, "1.5"},
      {{"1e3"}, Type::Float, "1000"},
      {{"bus modern"}, Type::String, "bus modern"},
      {{"inf"}, Type::String, "inf"},
      {{""}, Type::String, ""},
      {{"--string", "12"}, Type::String, "12"},
      {{"--float", "3"}, Type::Float, "3"},
      {{"--int", "7"}, Type::Int, "7"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set", "K"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome run = profile(dir, args);
    ASSERT_EQ(run.status, 0) << run.err;
    // Opens the store anew for each case, after the command's process has ended, so what is
    // compared came from the file.
    EXPECT_EQ(entriesOf(KeyValueStore(dir.path("data")), "K"),
              (std::vector<KeyValueStore::Entry>{{"K", c.type, c.value}}));
  }
}

// Where there is no profile yet, set makes one with the game's first-start values first, so
// that the game's first start keeps the key rather than writing its defaults over it.
TEST(ProfileCommand, SetWhereThereIsNoProfileMakesItFirstAndTheGameKeepsTheKey) {
  TempDir dir;
  Outcome run = profile(dir, {"set", "Gold", "5000"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("made a new profile"), std::string::npos) << run.err;
  {
    // Scoped so that this store is closed before the engine opens the same one.
    KeyValueStore store(dir.path("data"));
    EXPECT_EQ(store.getInt("Gold"), 5000);
    EXPECT_EQ(store.getInt("DatabaseCreated"), 1);
    EXPECT_TRUE(store.has("QualityLevel"));
  }
  EngineOptions o;
  o.dataDir = dir.path("data");
  Engine engine(o);
  EXPECT_EQ(Database::Instance().Gold(), 5000);
  // Having been made by the command, the profile still counts the game's start as its first.
  EXPECT_TRUE(Database::Instance().first());

  run = profile(dir, {"set", "Gold", "7"});
  EXPECT_EQ(run.err.find("made a new profile"), std::string::npos) << "only once";
}

// These values look like numbers or carry a flag, so they are refused and not kept as text:
// 99999999999 is beyond an int's 2147483647, and 1e99 beyond a float's largest value of about
// 3.4e38.
TEST(ProfileCommand, SetRefusesAValueItsTypeCannotHoldAndWritesNothing) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"--int", "x"}, {"--int", "1.5"}, {"99999999999"}, {"--float", "nan"}, {"1e99"},
  };
  for (const auto& value : cases) {
    std::vector<std::string> args = {"set", "K"};
    args.insert(args.end(), value.begin(), value.end());
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome run = profile(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("citybus profile: "), std::string::npos) << run.err;
    EXPECT_FALSE(KeyValueStore(dir.path("data")).has("K"));
  }
}

// For a key the profile knows, the key decides the type and not the look of the value: "3" for
// Version and "2" for Levels_1 stay text. A flag that disagrees is refused, not obeyed.
TEST(ProfileCommand, AProfileKeyTakesOnlyItsOwnType) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    bool written;
    Type type;
    std::string value;
  };
  // The refused cases come first. A set that succeeds may add the first-start values, and a
  // refused key found among them would fail the check that it is absent.
  const std::vector<Case> cases = {
      {{"Gold", "nan"}, false, Type::Int, ""},
      {{"Gold", "262560.5"}, false, Type::Int, ""},
      {{"Gold", "--string", "5"}, false, Type::Int, ""},
      {{"Lang", "--float", "1"}, false, Type::Int, ""},
      {{"Version", "--int", "3"}, false, Type::String, ""},
      {{"Gold", "262560"}, true, Type::Int, "262560"},
      {{"Version", "3"}, true, Type::String, "3"},
      {{"Levels_1", "2"}, true, Type::String, "2"},
      {{"BusMaterial1-0-2", "--int", "1"}, true, Type::Int, "1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    Outcome run = profile(dir, args);
    const std::string& key = c.args[0];
    KeyValueStore store(dir.path("data"));
    if (c.written) {
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(entriesOf(store, key), (std::vector<KeyValueStore::Entry>{{key, c.type, c.value}}));
      // Takes the key out again, so that no later case finds a value left by this one; closing the
      // store writes the removal.
      store.remove(key);
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("the profile keeps \"" + key + "\" as"), std::string::npos) << run.err;
      EXPECT_FALSE(store.has(key));
    }
  }
}

TEST(ProfileCommand, ShowEscapesWhatCouldSteerTheTerminal) {
  TempDir dir;
  {
    KeyValueStore store(dir.path("data"));
    // The literal is split after \x9b because the compiler would otherwise read the "1" as one
    // more hex digit.
    store.setString("k\x1b[2J", "\x1b]0;title\x07 \xc2\x9b" "1m \xff ş\\");
    store.setInt("z\n", 1);
  }
  Outcome show = profile(dir, {"show"});
  EXPECT_EQ(show.status, 0) << show.err;
  // Control bytes are shown as escapes, U+009B (the two bytes c2 9b) by its code point and the
  // lone ff, which is not valid UTF-8, as a byte. The printable ş stays, and the backslash is
  // doubled so that it can't be taken for an escape. Columns are sized by the escaped keys: 8
  // characters for the first, 3 for the second, each padded to 10.
  EXPECT_EQ(show.out,
            "k\\x1b[2J  string  \"\\x1b]0;title\\x07 \\u009b1m \\xff ş\\\\\"\n"
            "z\\n       int     1\n");
}

TEST(ProfileCommand, ReadingWhereThereIsNoProfileSaysSoAndMakesNone) {
  TempDir dir;
  for (std::vector<std::string> args :
       {std::vector<std::string>{"show"}, {"get", "Gold"}, {"delete", "Gold"}}) {
    SCOPED_TRACE(args[0]);
    Outcome run = profile(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("there is no profile in"), std::string::npos) << run.err;
    // Merely opening a store would make the folder, so its absence shows that the command looked
    // first.
    EXPECT_FALSE(std::filesystem::exists(dir.path("data")));
  }
}

TEST(ProfileCommand, ShowGetAndDeleteReadWhatTheGameWrote) {
  TempDir dir;
  {
    KeyValueStore store(dir.path("data"));
    store.setInt("Gold", 2000);
    store.setFloat("Volume", 0.5f);
    store.setString("Busses_0", "bus modern");
    store.setString("LoadingLevel", "");
  }
  Outcome show = profile(dir, {"show"});
  EXPECT_EQ(show.status, 0);
  // Entries come in key order, padded to the longest key plus two spaces. Strings are quoted here,
  // which makes the empty one visible, while get prints the bare value.
  EXPECT_EQ(show.out,
            "Busses_0      string  \"bus modern\"\n"
            "Gold          int     2000\n"
            "LoadingLevel  string  \"\"\n"
            "Volume        float   0.5\n");

  Outcome get = profile(dir, {"get", "Busses_0"});
  EXPECT_EQ(get.status, 0);
  EXPECT_EQ(get.out, "bus modern\n");
  EXPECT_EQ(profile(dir, {"get", "Missing"}).status, 1);

  EXPECT_EQ(profile(dir, {"delete", "Gold"}).status, 0);
  // The key is gone by now, and deleting a missing key is an error.
  EXPECT_EQ(profile(dir, {"delete", "Gold"}).status, 1);
  KeyValueStore store(dir.path("data"));
  EXPECT_FALSE(store.has("Gold"));
  EXPECT_TRUE(store.has("Volume"));
}

TEST(ProfileCommand, ResetDeletesEveryKeyOnlyOnceConfirmed) {
  TempDir dir;
  // Opens the store afresh on each call, so it counts what the last command left in the file.
  auto keys = [&] { return KeyValueStore(dir.path("data")).entries().size(); };
  KeyValueStore(dir.path("data")).setInt("Gold", 1);

  // An end of input counts as a refusal just as "n" does, so a script without a terminal cannot
  // empty the profile by accident.
  EXPECT_EQ(profile(dir, {"reset"}, "n\n").status, 1);
  EXPECT_EQ(profile(dir, {"reset"}).status, 1) << "no answer is no";
  EXPECT_EQ(keys(), 1u);

  EXPECT_EQ(profile(dir, {"reset"}, "y\n").status, 0);
  EXPECT_EQ(keys(), 0u);

  // The store is empty after the confirmed reset; without a key put back, the --yes case would
  // pass without deleting anything.
  KeyValueStore(dir.path("data")).setInt("Gold", 1);
  EXPECT_EQ(profile(dir, {"reset", "--yes"}).status, 0);
  EXPECT_EQ(keys(), 0u);
}

// Runs `citybus --data-dir DIR profile ARGS...` with DIR read-only: mounted so in a mount
// namespace of its own for root, whom file modes do not stop, else by its mode.
Outcome profileOnReadOnly(const TempDir& dir, std::vector<std::string> args) {
  const std::string data = dir.path("data");
  args.insert(args.begin(), {CITYBUS_BINARY, "--data-dir", data, "profile"});
  if (geteuid() != 0) {
    // Only the owner's write bit is taken away, and it is put back before returning, so that the
    // store can be written again and the folder removed.
    std::filesystem::permissions(data, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::vector<std::string> rest(args.begin() + 1, args.end());
    Outcome o = runCitybusAt(args[0], dir.path(), rest);
    std::filesystem::permissions(data, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return o;
  }
  // In the script $0 is the folder and $@ the command with its arguments. The folder is bound onto
  // itself and then remounted read-only, which leaves the rest of its file system writable. The
  // mount ends with the process's namespace, so nothing has to be undone.
  std::vector<std::string> shell = {
      "-m", "sh", "-c",
      "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"", data};
  shell.insert(shell.end(), args.begin(), args.end());
  return runCitybusAt("/usr/bin/unshare", dir.path(), shell);
}

TEST(ProfileCommand, ShowReadsAReadOnlyFolderAndSetSaysItIsReadOnly) {
  TempDir dir;
  {
    KeyValueStore store(dir.path("data"));
    store.setInt("Gold", 2500);
  }
  Outcome show = profileOnReadOnly(dir, {"show"});
  // Root in a container may not be allowed to mount; such a failure says nothing about the
  // command, so the test is skipped.
  if (show.status != 0 && show.err.find("mount") != std::string::npos)
    GTEST_SKIP() << "no read-only mount here: " << show.err;
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out, "Gold  int     2500\n");
  Outcome get = profileOnReadOnly(dir, {"get", "Gold"});
  EXPECT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(get.out, "2500\n");

  Outcome set = profileOnReadOnly(dir, {"set", "Gold", "1"});
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("the folder \"" + dir.path("data") + "\" is read-only"), std::string::npos)
      << set.err;
  // The message must name the real cause, not an error met on the way.
  EXPECT_EQ(set.err.find("No such file"), std::string::npos) << set.err;
  // Read once the folder is writable again: the refused set has changed nothing.
  EXPECT_EQ(KeyValueStore(dir.path("data")).getInt("Gold"), 2500);
}

}  // namespace
