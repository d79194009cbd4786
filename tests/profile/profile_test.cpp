/*
 * Checks the player's profile from the clock and the stored lists up to the database that uses
 * both. The database keeps its values in the engine's key-value store, so the tests write keys on
 * one side and read properties on the other, or the reverse. The first call of
 * Database::Instance() for an engine repairs wrongly typed keys and writes the defaults if the
 * profile has no marker. A test that prepares stored data must therefore do so before that call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "game_types/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "profile/database.h"
#include "profile/local_clock.h"
#include "profile/prefs_array.h"
#include "support/temp_dir.h"

using namespace citybus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

// 1 January 2024, 00:00 local time, in ticks since 1 January of year 1.
constexpr int64_t kNewYear2024 = 738885LL * LocalClock::kTicksPerDay;

// Gives the key names without their values, so that two stores can be compared by what they hold a
// place for.
std::set<std::string> keysOf(const KeyValueStore& store) {
  std::set<std::string> keys;
  for (const auto& e : store.entries()) keys.insert(e.key);
  return keys;
}

class Profile : public ::testing::Test {
 protected:
  Profile() {
    // Holds the clock at 10:00 on 1 January 2024, so that the day number written with the defaults
    // is 738885 on whatever day the tests run.
    engine.service<LocalClock>().hold(kNewYear2024 + 10 * 3600 * LocalClock::kTicksPerSecond);
  }
  Engine engine;
  // Must stay below the engine: members are initialised in the order they are declared, and this
  // reference comes from it.
  KeyValueStore& store = engine.service<KeyValueStore>();
};

// ---- day number --------------------------------------------------------------------------

class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // Kept apart from the text, because a TZ that is set but empty differs from one that is not
    // set.
    hadTz_ = std::getenv("TZ") != nullptr;
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the zone it has read, so the restored variable counts again once this is
    // called. Leaving it out could carry a test's zone into later tests.
    tzset();
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(LocalTime, TicksCountFromYearOneInLocalTime) {
  const auto newYearUtc = sys_days{std::chrono::year{2024} / 1 / 1};
  zone("UTC0");
  EXPECT_EQ(LocalClock::localTicks(newYearUtc), kNewYear2024);
  EXPECT_EQ(LocalClock::localTicks(newYearUtc + 1500ms),
            kNewYear2024 + 15 * LocalClock::kTicksPerSecond / 10);
  // Five hours behind UTC, 03:00 UTC on New Year's Day is still the evening before.
  zone("EST5");
  const int64_t evening = LocalClock::localTicks(newYearUtc + 3h);
  // 03:00 UTC less five hours is 22:00 on 31 December: the day number is one lower, and the rest
  // of the division is 22 hours in ticks.
  EXPECT_EQ(evening / LocalClock::kTicksPerDay, 738884);
  EXPECT_EQ(evening % LocalClock::kTicksPerDay, 22 * 3600 * LocalClock::kTicksPerSecond);
  // Three hours ahead, 22:00 UTC on New Year's Eve is already the new day.
  zone("MSK-3");
  EXPECT_EQ(LocalClock::localTicks(newYearUtc - 2h) / LocalClock::kTicksPerDay, 738885);
}

TEST(LocalClock, HeldMomentGivesTheDayNumber) {
  LocalClock clock;
  // One tick before midnight still belongs to the old day, so the division must round down.
  clock.hold(kNewYear2024 - 1);
  EXPECT_EQ(clock.dayNumber(), 738884);
  clock.hold(kNewYear2024);
  EXPECT_EQ(clock.dayNumber(), 738885);
  clock.release();
  // After release the clock follows the machine again, so this expects a machine date later than 1
  // January 2024.
  EXPECT_GT(clock.dayNumber(), 738885);
}

// ---- lists -------------------------------------------------------------------------------

TEST_F(Profile, ShorterListOverLongerLeavesOldElementKeysButReadsShort) {
  PrefsArray::SetString("L", {"a", "b", "c"});
  PrefsArray::SetString("L", {"x", "y"});
  EXPECT_EQ(store.getInt("L_count"), 2);
  EXPECT_EQ(store.getString("L_2"), "c");
  EXPECT_THAT(PrefsArray::GetString("L"), ElementsAre("x", "y"));
}

TEST_F(Profile, ListsOfEachKindRoundTripUnderTheirKeys) {
  PrefsArray::SetInt("I", {7, -3});
  PrefsArray::SetFloat("F", {0.5f, 2.25f});
  EXPECT_EQ(store.getInt("I_1"), -3);
  EXPECT_EQ(store.getFloat("F_0"), 0.5f);
  EXPECT_THAT(PrefsArray::GetInt("I"), ElementsAre(7, -3));
  EXPECT_THAT(PrefsArray::GetFloat("F"), ElementsAre(0.5f, 2.25f));
  // An empty list still writes its count as 0, so the old elements are no longer read.
  PrefsArray::SetInt("I", {});
  EXPECT_EQ(store.getInt("I_count"), 0);
  EXPECT_THAT(PrefsArray::GetInt("I"), IsEmpty());
}

TEST_F(Profile, DamagedCountsReadSafely) {
  EXPECT_THAT(PrefsArray::GetString("Missing"), IsEmpty());
  // More counted than stored: the gaps read as the missing value.
  store.setInt("S_count", 3);
  store.setString("S_1", "mid");
  EXPECT_THAT(PrefsArray::GetString("S"), ElementsAre("", "mid", ""));
  store.setInt("N_count", 2);
  EXPECT_THAT(PrefsArray::GetFloat("N"), ElementsAre(0.0f, 0.0f));
  store.setInt("S_count", -4);
  EXPECT_THAT(PrefsArray::GetString("S"), IsEmpty());
}

TEST_F(Profile, ACountBeyondAnyListReadsOnlyTheStoredElements) {
  store.setString("L_0", "a");
  store.setString("L_2", "c");
  store.setString("L_5000", "far");
  // 1001 is the first count taken for damage, as 1000 is accepted below. With a damaged count the
  // list runs up to the last stored element within reach: "L_1" is a gap and reads as empty, and
  // "L_5000" lies too far out to be found.
  for (int count : {2000000000, 1001}) {
    SCOPED_TRACE(count);
    store.setInt("L_count", count);
    log::clear();
    EXPECT_THAT(PrefsArray::GetString("L"), ElementsAre("a", "", "c"));
    EXPECT_TRUE(log::contains("\"L_count\"")) << "the damaged count is reported";
  }
  store.setInt("L_count", 1000);
  EXPECT_EQ(PrefsArray::GetString("L").size(), 1000u) << "a count within reason is kept";
}

// ---- the profile -------------------------------------------------------------------------

TEST_F(Profile, FreshProfileHoldsTheDefaults) {
  Database& db = Database::Instance();
  // Repeated calls must give the same object while the engine lives.
  EXPECT_EQ(&db, &Database::Instance());
  EXPECT_EQ(store.getInt("DatabaseCreated"), 1);
  EXPECT_EQ(store.getInt("Gold"), 2000);
  EXPECT_EQ(store.getInt("Busses_count"), 1);
  // The game configuration lookup gives -1 for this identifier: the bus owned at the start is not
  // listed there under this name.
  EXPECT_EQ(store.getString("Busses_0"), "bus_direksiyonlu1");
  EXPECT_EQ(store.getInt("Levels_count"), 1);
  EXPECT_EQ(store.getString("Levels_0"), "1");
  EXPECT_TRUE(store.has("FreeMaps_count"));
  EXPECT_EQ(store.getInt("FreeMaps_count"), 0);
  for (int b = 0; b < 5; ++b) {
    EXPECT_TRUE(store.has("BusNum" + std::to_string(b))) << b;
    EXPECT_EQ(store.getInt("BusNum" + std::to_string(b)), 0) << b;
    // The key is made of bus, kind and index. The middle number is 0 for false and 1 for true in
    // the calls that take the kind, so this is finish 0 of the first kind.
    EXPECT_EQ(store.getInt("BusMaterial" + std::to_string(b) + "-0-0"), 1) << b;
  }
  EXPECT_EQ(db.CurrentBus(), 0);
  EXPECT_FALSE(db.CurrentBusMaterialIsTexture());
  EXPECT_EQ(db.CurrentBusMaterialIndex(), 0);
  EXPECT_EQ(db.QualityLevel(), 2);
  EXPECT_TRUE(db.Mute());
  EXPECT_EQ(store.getInt("Mute"), 1);
  EXPECT_EQ(db.Lang(), 0);
  EXPECT_EQ(db.ControllerType(), 2);
  EXPECT_EQ(db.Version(), "2.0.0");
  EXPECT_TRUE(db.first());
  EXPECT_EQ(db.DailyRewardDay(), 738885);
  // The key is missing, not 0: reading the property gives 0 without writing anything.
  EXPECT_FALSE(store.has("DailyRewardGiven"));
  EXPECT_EQ(db.DailyRewardGiven(), 0);

  // Before the garage has started the first catalogue bus is not owned.
  EXPECT_FALSE(db.CheckBus("bus_modern"));
  EXPECT_TRUE(db.CheckBus("bus_direksiyonlu1"));
  EXPECT_TRUE(db.CheckLevel("1"));
  EXPECT_FALSE(db.CheckLevel("2"));
  EXPECT_TRUE(db.IsBusMaterialInInventory(0, false, 0));
  EXPECT_FALSE(db.IsBusMaterialInInventory(0, true, 0));
  EXPECT_FALSE(db.IsBusMaterialInInventory(0, false, 1));
}

TEST_F(Profile, AStoredProfileStandsAtCreation) {
  // This marker alone decides that a profile exists. With it set, missing parts are not filled in,
  // which is why the levels stay empty and no version is written.
  store.setInt("DatabaseCreated", 1);
  store.setInt("Gold", 5);
  Database& db = Database::Instance();
  EXPECT_EQ(db.Gold(), 5);
  EXPECT_THAT(db.Levels(), IsEmpty());
  EXPECT_FALSE(store.has("Version"));
}

TEST_F(Profile, KeysOfTheWrongTypeAreMovedAsideBeforeAnythingIsWritten) {
  store.setString("DatabaseCreated", "1");
  store.setString("Gold", "262560");
  // Takes the first backup name, so the value of "Gold" has to go to "Gold.backup2" and must not
  // overwrite what is here.
  store.setString("Gold.backup", "an earlier backup");
  store.setFloat("Lang", 1.5f);
  store.setString("Levels_count", "many");
  store.setInt("Levels_0", 1);
  store.setInt("Version", 2);
  store.setString("BusMaterial2-1-3", "x");
  store.setInt("LoadingLevel", 4);  // not a profile key: left alone
  log::clear();
  Database& db = Database::Instance();

  // Listed in key order, since the whole list is compared with the store's entries. The values are
  // texts whatever their type, so the float 1.5 appears as "1.5".
  const std::vector<KeyValueStore::Entry> asideExpected = {
      {"BusMaterial2-1-3.backup", KeyValueStore::Type::String, "x"},
      {"DatabaseCreated.backup", KeyValueStore::Type::String, "1"},
      {"Gold.backup", KeyValueStore::Type::String, "an earlier backup"},
      {"Gold.backup2", KeyValueStore::Type::String, "262560"},
      {"Lang.backup", KeyValueStore::Type::Float, "1.5"},
      {"Levels_0.backup", KeyValueStore::Type::Int, "1"},
      {"Levels_count.backup", KeyValueStore::Type::String, "many"},
      {"Version.backup", KeyValueStore::Type::Int, "2"},
  };
  std::vector<KeyValueStore::Entry> aside;
  for (const auto& e : store.entries())
    if (e.key.find(".backup") != std::string::npos) aside.push_back(e);
  EXPECT_EQ(aside, asideExpected);
  EXPECT_TRUE(log::contains("\"Gold\" holds a value of type string, not int"));
  EXPECT_TRUE(log::contains("\"Gold.backup2\""));
  EXPECT_EQ(store.getInt("LoadingLevel"), 4);
  // With the marker unreadable the defaults were written, over nothing the player had.
  EXPECT_EQ(db.Gold(), 2000);
  EXPECT_EQ(db.Version(), "2.0.0");

  // A clean profile moves nothing at the next start.
  Engine again;
  KeyValueStore& next = again.service<KeyValueStore>();
  // Copies each entry with the setter of its own type, because a changed type would itself cause a
  // move. The marker is copied as well, so the second database must neither repair nor add
  // anything.
  for (const auto& e : store.entries())
    if (e.type == KeyValueStore::Type::Int) next.setInt(e.key, store.getInt(e.key));
    else if (e.type == KeyValueStore::Type::Float) next.setFloat(e.key, store.getFloat(e.key));
    else next.setString(e.key, store.getString(e.key));
  log::clear();
  Database::Instance();
  EXPECT_FALSE(log::contains("moved the value"));
  EXPECT_EQ(next.entries(), store.entries());
}

TEST_F(Profile, TheFirstMissionIsOpenWhateverTheListHolds) {
  // Each case damages a sound list holding just mission "1". Whatever is left of it, mission 1
  // must count as open and mission 2 must not.
  struct Case {
    const char* name;
    void (*damage)(KeyValueStore&);
  };
  const Case cases[] = {
      {"negative count", [](KeyValueStore& s) { s.setInt("Levels_count", -5); }},
      {"count as text", [](KeyValueStore& s) { s.setString("Levels_count", "many"); }},
      {"wrong first element", [](KeyValueStore& s) { s.setString("Levels_0", "x"); }},
      {"no list at all",
       [](KeyValueStore& s) {
         s.remove("Levels_count");
         s.remove("Levels_0");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case gives an empty store. It exists beside the fixture's engine, so
    // the test relies on Instance() working on the one made last.
    Engine fresh;
    KeyValueStore& s = fresh.service<KeyValueStore>();
    s.setInt("DatabaseCreated", 1);
    s.setInt("Levels_count", 1);
    s.setString("Levels_0", "1");
    c.damage(s);
    Database& db = Database::Instance();
    EXPECT_TRUE(db.CheckLevel("1"));
    EXPECT_FALSE(db.CheckLevel("2"));
  }
}

TEST_F(Profile, GoldSumsStopAtTheIntLimits) {
  Database& db = Database::Instance();
  const int max = std::numeric_limits<int>::max();
  const int min = std::numeric_limits<int>::min();
  // The sums stop at the limits and do not wrap round: max - 100 plus 500 gives max, and min + 1
  // less 5 gives min. The last case joins both extremes but fits, so it must give exactly -1.
  const struct {
    int gold, amount, expected;
  } cases[] = {
      {2000, 500, 2500}, {max - 100, 500, max}, {max, max, max},
      {1000, -1000, 0},  {min + 1, -5, min},    {max, min, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.gold) + " + " + std::to_string(c.amount));
    db.Gold(c.gold);
    db.AddGold(c.amount);
    EXPECT_EQ(db.Gold(), c.expected);
  }
}

TEST_F(Profile, PropertiesReadTheStoreAtEachUse) {
  Database& db = Database::Instance();
  // Written behind the database's back: the property must show it at once, so no copy of the value
  // may be kept in the object.
  store.setInt("Gold", 4321);
  EXPECT_EQ(db.Gold(), 4321);
  db.first(false);
  EXPECT_EQ(store.getInt("first"), 0);
  // Any int other than 0 reads as true.
  store.setInt("CurrentBusMaterialIsTexture", 7);
  EXPECT_TRUE(db.CurrentBusMaterialIsTexture());
}

TEST_F(Profile, AddingToAListOnlyOnce) {
  Database& db = Database::Instance();
  EXPECT_TRUE(db.addLevel("2"));
  EXPECT_FALSE(db.addLevel("2"));
  EXPECT_THAT(db.Levels(), ElementsAre("1", "2"));
  EXPECT_TRUE(db.addBus("bus_modern"));
  EXPECT_FALSE(db.addBus("bus_modern"));
  // Names are compared by letter case, so this counts as another bus. None of these additions
  // costs gold.
  EXPECT_TRUE(db.addBus("Bus_modern"));
  EXPECT_THAT(db.Busses(), ElementsAre("bus_direksiyonlu1", "bus_modern", "Bus_modern"));
  EXPECT_EQ(db.Gold(), 2000);
}

TEST_F(Profile, FreeMapIsBoughtOnceItsMissionIsOpenAndGoldSuffices) {
  Database& db = Database::Instance();
  // The default 2000 gold would be enough, so the refusal below can come just from mission 5 not
  // being open.
  for (const char* level : {"2", "3", "4"}) db.addLevel(level);
  EXPECT_FALSE(db.CheckFreeMap("FREE 1"));
  EXPECT_FALSE(db.addFreeMap("FREE 1"));
  EXPECT_EQ(db.Gold(), 2000);

  db.addLevel("5");
  EXPECT_TRUE(db.CheckFreeMap("FREE 1"));
  // One short of the price of 1000. A refused purchase must leave both the gold and the list as
  // they were.
  db.Gold(999);
  EXPECT_FALSE(db.addFreeMap("FREE 1"));
  EXPECT_EQ(db.Gold(), 999);
  EXPECT_FALSE(db.CheckHadFreeMap("FREE 1"));

  db.Gold(1000);
  EXPECT_TRUE(db.addFreeMap("FREE 1"));
  EXPECT_EQ(db.Gold(), 0);
  EXPECT_THAT(db.FreeMaps(), ElementsAre("FREE 1"));
  EXPECT_TRUE(db.CheckHadFreeMap("FREE 1"));

  // With plenty of gold, a second purchase is refused because the map is already owned, and
  // nothing is charged.
  db.Gold(5000);
  EXPECT_FALSE(db.addFreeMap("FREE 1"));
  EXPECT_EQ(db.Gold(), 5000);
  EXPECT_THAT(db.FreeMaps(), ElementsAre("FREE 1"));
}

TEST_F(Profile, FreeMapUnlocksWithItsOwnMissionOnly) {
  Database& db = Database::Instance();
  // Mission 14 is one short of what the third map needs, while the second is already open, so an
  // open map does not open the next.
  for (int n = 2; n <= 14; ++n) db.addLevel(std::to_string(n));
  EXPECT_TRUE(db.CheckFreeMap("FREE 2"));
  EXPECT_FALSE(db.CheckFreeMap("FREE 3"));
  db.addLevel("15");
  EXPECT_TRUE(db.CheckFreeMap("FREE 3"));
  EXPECT_FALSE(db.CheckHadFreeMap("FREE 3"));
  EXPECT_TRUE(db.addFreeMap("FREE 3"));
  EXPECT_TRUE(db.CheckHadFreeMap("FREE 3"));
  EXPECT_FALSE(db.CheckHadFreeMap("FREE 2"));
  // Names outside the catalogue, even when listed as bought, cannot be bought.
  db.FreeMaps({"FREE 3", "FREE 9"});
  EXPECT_FALSE(db.CheckFreeMap("FREE 9"));
  EXPECT_FALSE(db.addFreeMap("FREE 9"));
  EXPECT_FALSE(db.CheckFreeMap("free 1"));
}

TEST_F(Profile, BusMaterialsAreRecordedPerBusKindAndIndex) {
  Database& db = Database::Instance();
  db.BuyBusMaterial(3, true, 12);
  // Buying writes two keys: one marks this finish as owned, the other keeps the index bought last
  // for the bus.
  EXPECT_EQ(store.getInt("BusMaterial3-1-12"), 1);
  EXPECT_EQ(store.getInt("BusNum3"), 12);
  EXPECT_TRUE(db.IsBusMaterialInInventory(3, true, 12));
  EXPECT_FALSE(db.IsBusMaterialInInventory(3, false, 12));
  EXPECT_FALSE(db.IsBusMaterialInInventory(2, true, 12));
  // Finish 0 of the other kind is owned from the defaults, not through this purchase.
  EXPECT_TRUE(db.IsBusMaterialInInventory(3, false, 0));
}

TEST_F(Profile, DefaultsLeaveUnnamedKeysAndTheMarker) {
  Database& db = Database::Instance();
  db.Gold(1);
  db.DailyRewardGiven(738880);
  store.setInt("PolicyAgreed", 1);
  // Cleared by hand to show that Defaults() does not set the marker itself.
  store.setInt("DatabaseCreated", 0);
  db.Defaults();
  EXPECT_EQ(db.Gold(), 2000);
  EXPECT_EQ(db.DailyRewardGiven(), 738880);
  EXPECT_EQ(store.getInt("PolicyAgreed"), 1);
  EXPECT_EQ(store.getInt("DatabaseCreated"), 0);
}

TEST(ProfileStore, ResetLeavesOnlyTheDefaultsAndTheNextStartKeepsThem) {
  TempDir data;
  std::set<std::string> freshKeys;
  {
    // Has no data directory. It serves to learn which keys a new profile has, as the measure for
    // the reset below.
    Engine fresh;
    Database::Instance();
    freshKeys = keysOf(fresh.service<KeyValueStore>());
  }
  EngineOptions options;
  options.dataDir = data.path();
  {
    Engine engine(options);
    KeyValueStore& store = engine.service<KeyValueStore>();
    Database& db = Database::Instance();
    db.addLevel("2");
    db.addLevel("3");
    db.BuyBusMaterial(1, true, 4);
    db.DailyRewardGiven(700000);
    // Defaults() would leave this key alone, but Reset() must remove it, along with the loading
    // level and the reward day.
    store.setInt("PolicyAgreed", 1);
    store.setString("LoadingLevel", "3");

    db.Reset();
    EXPECT_EQ(keysOf(store), freshKeys);
    EXPECT_EQ(store.getInt("DatabaseCreated"), 1);
    EXPECT_THAT(db.Levels(), ElementsAre("1"));
    // Differs from the default 2000, so the next start shows whether it read the stored profile or
    // wrote the defaults again.
    db.Gold(777);
    engine.runFrame();
  }
  // Opens the same data directory after the first engine has closed. The marker written by the
  // reset keeps the defaults from being applied a second time.
  Engine again(options);
  EXPECT_EQ(Database::Instance().Gold(), 777);
  EXPECT_THAT(Database::Instance().Levels(), ElementsAre("1"));
}

// ---- quality ---------------------------------------------------------------------------

TEST_F(Profile, QualityLevelSwitchesTheCameraLensDirtOnlyAtFive) {
  SceneObject& rig = engine.world().create("Rig");
  // The camera is a child of another object, so the search for it must go below the top level.
  SceneObject& camera = engine.world().create("Camera", &rig);
  camera.addComponent<Camera>();
  LensDirt& dirt = camera.addComponent<LensDirt>();
  QualitySettings& quality = engine.service<QualitySettings>();
  // Starts from 5, so that the defaults' level 2 is a visible change and has to switch the effect
  // off.
  quality.setLevel(5);

  // The defaults go through the setter too.
  Database& db = Database::Instance();
  EXPECT_EQ(quality.level(), 2);
  EXPECT_FALSE(dirt.enabled());

  const struct {
    int level;
    // The cases go to 5 and away from it twice, so the effect has to be switched both on and off
    // again. Level 4 is the nearest one that must leave it off.
    bool dirtOn;
  } cases[] = {{5, true}, {4, false}, {5, true}, {0, false}, {3, false}};
  for (const auto& c : cases) {
    db.QualityLevel(c.level);
    EXPECT_EQ(dirt.enabled(), c.dirtOn) << c.level;
    EXPECT_EQ(quality.level(), c.level);
    EXPECT_EQ(store.getInt("QualityLevel"), c.level);
  }
}

TEST_F(Profile, QualityLevelIsAppliedAndStoredWithoutCameraOrEffect) {
  Database& db = Database::Instance();
  QualitySettings& quality = engine.service<QualitySettings>();
  // Comes after the database is made, because the defaults set the quality too and would leave the
  // same message.
  log::clear();
  db.QualityLevel(4);
  EXPECT_TRUE(log::contains("qua cam not found"));
  EXPECT_EQ(quality.level(), 4);
  EXPECT_EQ(db.QualityLevel(), 4);

  // A camera without the effect takes the search one step further, so the second message must
  // replace the first. In both cases the level is still applied and stored.
  engine.world().create("Camera").addComponent<Camera>();
  log::clear();
  db.QualityLevel(5);
  EXPECT_TRUE(log::contains("qua lens not found"));
  EXPECT_FALSE(log::contains("qua cam not found"));
  EXPECT_EQ(quality.level(), 5);
  EXPECT_EQ(db.QualityLevel(), 5);
}

// ---- one-time objects --------------------------------------------------------------------

TEST(ShowOneTime, VisibleAtItsFirstStartOnlyAcrossSceneLoads) {
  TempDir content;
  content.write("build.json", R"({"scenes": ["Menu"]})");
  content.write("scenes/Menu.json", R"({"objects": [
    {"name": "Offer", "components": [{"type": "ShowOneTime", "UniqueId": "offer"}]},
    {"name": "Tip", "active": false,
     "components": [{"type": "ShowOneTime", "UniqueId": "tip"}]}
  ]})");
  EngineOptions options;
  options.contentDir = content.path();
  Engine engine(options);
  // Must come before the load, as the scene uses a game type.
  registerGameTypes(engine.types());
  KeyValueStore& store = engine.service<KeyValueStore>();

  // Searches the root objects itself and reads the object's own switch. A missing object fails the
  // test, so it cannot pass for a hidden one.
  auto offerShown = [&] {
    for (size_t i = 0; i < engine.world().rootCount(); ++i)
      if (engine.world().root(i).name() == "Offer") return engine.world().root(i).activeSelf();
    ADD_FAILURE() << "no Offer object";
    return false;
  };

  ASSERT_TRUE(engine.scenes().loadNow("Menu"));
  // The component acts when it starts, which takes a frame after the load. That first start sets
  // the flag and leaves the object visible.
  engine.runFrame();
  EXPECT_TRUE(offerShown());
  EXPECT_EQ(store.getInt("1Time_Class_offer"), 1);
  // An object that never starts leaves its flag alone.
  EXPECT_FALSE(store.has("1Time_Class_tip"));

  // The store belongs to the engine and outlives the scene, so a freshly built object finds the
  // flag set and hides. The second round shows that it stays so.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(engine.scenes().loadNow("Menu"));
    engine.runFrame();
    EXPECT_FALSE(offerShown()) << "load " << load;
  }
}

}  // namespace
