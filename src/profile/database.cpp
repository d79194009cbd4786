/*
 * Holds the player's progress and settings as keys in the engine's KeyValueStore. No values are
 * cached here: getters read the store and setters write to it, while Save asks the store to save.
 * The owned and opened lists go through PrefsArray, with inList and append as the shared way to
 * test and extend them. Free maps build on missions: one is open when its mission is open, and
 * only then can it be bought with gold.
 */
#include "profile/database.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "catalogue/game_configs.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/store.h"
#include "profile/local_clock.h"
#include "profile/prefs_array.h"
#include "profile/profile_keys.h"

namespace citybus {

namespace {

// Marks a profile whose defaults have been written; 0 means they are still to be filled in.
constexpr std::string_view kCreated = Database::kCreatedKey;

// Bus 3 with texture 2 gives "BusMaterial3-1-2". Saved purchases are found by this exact text, so
// changing the format would lose them.
std::string materialKey(int busID, bool texture, int index) {
  return "BusMaterial" + std::to_string(busID) + "-" + (texture ? "1" : "0") + "-" +
         std::to_string(index);
}

}  // namespace

// The profile belongs to the current engine, not to the process, so a reference must not be
// carried over to another engine. Throws when no engine is running.
Database& Database::Instance() {
  Engine* engine = Engine::current();
  if (!engine) throw std::logic_error("the profile was asked for with no engine running");
  return engine->service<Database>();
}

Database::Database(Engine& engine) : engine_(engine), store_(engine.service<KeyValueStore>()) {
  // Before the defaults or anything else may write a key of the wrong type (a hand edit, a
  // damaged store), its value goes to a backup key.
  KeepWrongTypesAside(store_);
  // The marker is set after the defaults, so if Defaults throws, the profile does not count as
  // created.
  if (store_.getInt(kCreated) == 0) {
    Defaults();
    store_.setInt(kCreated, 1);
  }
}

int Database::Gold() const { return store_.getInt("Gold"); }
void Database::Gold(int value) { store_.setInt("Gold", value); }
// Adds in 64 bits and clamps, because int overflow is undefined: 2147483000 + 1000 stops at
// 2147483647. A negative amount spends, and nothing here stops the balance from going below zero,
// so callers check first.
void Database::AddGold(int amount) {
  const int64_t sum = int64_t{Gold()} + amount;
  Gold(static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max())));
}
int Database::CurrentBus() const { return store_.getInt("CurrentBus"); }
void Database::CurrentBus(int value) { store_.setInt("CurrentBus", value); }
bool Database::CurrentBusMaterialIsTexture() const {
  return store_.getInt("CurrentBusMaterialIsTexture") != 0;
}
void Database::CurrentBusMaterialIsTexture(bool value) {
  store_.setInt("CurrentBusMaterialIsTexture", value ? 1 : 0);
}
int Database::CurrentBusMaterialIndex() const { return store_.getInt("CurrentBusMaterialIndex"); }
void Database::CurrentBusMaterialIndex(int value) {
  store_.setInt("CurrentBusMaterialIndex", value);
}
// The list comes back as a copy; changes to it reach the profile only through the setter.
std::vector<std::string> Database::Busses() const {
  return PrefsArray::GetString(store_, "Busses");
}
void Database::Busses(const std::vector<std::string>& value) {
  PrefsArray::SetString(store_, "Busses", value);
}
std::vector<std::string> Database::Levels() const {
  return PrefsArray::GetString(store_, "Levels");
}
void Database::Levels(const std::vector<std::string>& value) {
  PrefsArray::SetString(store_, "Levels", value);
}
std::vector<std::string> Database::FreeMaps() const {
  return PrefsArray::GetString(store_, "FreeMaps");
}
void Database::FreeMaps(const std::vector<std::string>& value) {
  PrefsArray::SetString(store_, "FreeMaps", value);
}
int Database::QualityLevel() const { return store_.getInt("QualityLevel"); }
// Also applies the level to the running engine, and turns the camera's lens dirt on at level 5
// only. A missing camera or lens is logged, and the level is stored all the same.
void Database::QualityLevel(int value) {
  engine_.service<QualitySettings>().setLevel(value);
  if (SceneObject* camera = engine_.world().find("Camera")) {
    if (LensDirt* dirt = camera->getComponent<LensDirt>())
      dirt->setEnabled(value == 5);
    else
      log::info("qua lens not found");
  } else {
    log::info("qua cam not found");
  }
  store_.setInt("QualityLevel", value);
}
bool Database::Mute() const { return store_.getInt("Mute") != 0; }
void Database::Mute(bool value) { store_.setInt("Mute", value ? 1 : 0); }
int Database::Lang() const { return store_.getInt("Lang"); }
void Database::Lang(int value) { store_.setInt("Lang", value); }
int Database::ControllerType() const { return store_.getInt("ControllerType"); }
void Database::ControllerType(int value) { store_.setInt("ControllerType", value); }
// Gives -1 when no view was ever stored, which keeps that apart from a stored 0. Defaults leaves
// this key unset.
int Database::CameraView() const {
  return store_.has("CameraView") ? store_.getInt("CameraView") : -1;
}
void Database::CameraView(int value) { store_.setInt("CameraView", value); }
std::string Database::Version() const { return store_.getString("Version"); }
void Database::Version(std::string_view value) { store_.setString("Version", value); }
bool Database::first() const { return store_.getInt("first") != 0; }
void Database::first(bool value) { store_.setInt("first", value ? 1 : 0); }
int Database::DailyRewardDay() const { return store_.getInt("DailyRewardDay"); }
void Database::DailyRewardDay(int value) { store_.setInt("DailyRewardDay", value); }
int Database::DailyRewardGiven() const { return store_.getInt("DailyRewardGiven"); }
void Database::DailyRewardGiven(int value) { store_.setInt("DailyRewardGiven", value); }

// Overwrites only the keys it names and clears nothing, which is why Reset empties the store
// first. Setting the quality level here also acts on the engine's rendering settings.
void Database::Defaults() {
  Gold(2000);
  CurrentBus(0);
  CurrentBusMaterialIsTexture(false);
  CurrentBusMaterialIndex(0);
  // Not a catalogue bus: the garage's first start makes the first catalogue bus owned.
  Busses({"bus_direksiyonlu1"});
  Levels({"1"});
  FreeMaps({});
  QualityLevel(2);
  Mute(true);
  Lang(0);
  ControllerType(2);
  Version(GameConfigs::Version);
  first(true);
  // Gives each catalogue bus its plain material 0, both owned and selected.
  for (int b = 0; b < static_cast<int>(GameConfigs::Busses.size()); ++b)
    BuyBusMaterial(b, false, 0);
  DailyRewardDay(engine_.service<LocalClock>().dayNumber());
}

// Emptying the store removes the created marker too, so it is set again; without it the next
// opening would write the defaults over later progress.
void Database::Reset() {
  store_.removeAll();
  Defaults();
  store_.setInt(kCreated, 1);
}

// Returns nothing, so a caller that needs to know whether the save worked has to ask the store.
void Database::Save() { store_.save(); }

bool Database::inList(std::string_view list, std::string_view name) const {
  const auto values = PrefsArray::GetString(store_, list);
  return std::find(values.begin(), values.end(), name) != values.end();
}

// Keeps the lists free of duplicates and in the order of adding. False means the name was already
// there and nothing was written.
bool Database::append(std::string_view list, std::string_view name) {
  auto values = PrefsArray::GetString(store_, list);
  if (std::find(values.begin(), values.end(), name) != values.end()) return false;
  values.emplace_back(name);
  PrefsArray::SetString(store_, list, values);
  return true;
}

bool Database::CheckBus(std::string_view name) const { return inList("Busses", name); }
bool Database::addBus(std::string_view name) { return append("Busses", name); }
bool Database::CheckLevel(std::string_view name) const {
  // The first mission is open on every profile, so a damaged list never locks the whole game.
  return name == GameConfigs::Levels.front() || inList("Levels", name);
}
bool Database::addLevel(std::string_view name) { return append("Levels", name); }

// An unknown name gives a negative id and counts as closed; the test must come before the id is
// used as an index.
bool Database::CheckFreeMap(std::string_view name) const {
  const int id = GameConfigs::GetFreeMapID(name);
  return id >= 0 && CheckLevel(GameConfigs::FreeMapOpenLevel[id]);
}

bool Database::CheckHadFreeMap(std::string_view name) const { return inList("FreeMaps", name); }

// All checks come before the gold is taken, so a refusal costs nothing. At a price of 5000,
// holding 4999 is refused and holding 5000 leaves 0. The append cannot meet a duplicate, as
// ownership was just ruled out.
bool Database::addFreeMap(std::string_view name) {
  if (!CheckFreeMap(name) || CheckHadFreeMap(name)) return false;
  const int price = GameConfigs::FreeMapPrices[GameConfigs::GetFreeMapID(name)];
  if (Gold() < price) return false;
  AddGold(-price);
  return append("FreeMaps", name);
}

// Takes no gold; any charge is the caller's part. The bus's selected index is replaced, while
// materials bought earlier stay owned under their own keys.
void Database::BuyBusMaterial(int busID, bool texture, int index) {
  store_.setInt("BusNum" + std::to_string(busID), index);
  store_.setInt(materialKey(busID, texture, index), 1);
}

bool Database::IsBusMaterialInInventory(int busID, bool texture, int index) const {
  return store_.getInt(materialKey(busID, texture, index)) != 0;
}

}  // namespace citybus
