#pragma once
// The player profile: gold, owned and selected buses, open missions, bought free maps, bought
// finishes, quality, sound, language and the daily-reward days. Every property reads or writes
// one key of the engine's key-value store at each use and nothing is cached here, so other code
// writing a key directly (a reward code paying gold) is seen at once.
//
// A property `P` is read with `P()` and written with `P(value)`. Bools are stored as the int 1
// or 0; missing keys read 0, 0.0 or "".

#include <string>
#include <string_view>
#include <vector>

namespace citybus {

class Engine;
class KeyValueStore;

class Database {
 public:
  // The profile of the running engine, made on first use: a profile key holding a value of the
  // wrong type is first moved to a backup key (see KeepWrongTypesAside); then a store without
  // the creation marker gets the defaults, any other keeps what it holds.
  static Database& Instance();
  // The key whose presence says the defaults have been written.
  static constexpr std::string_view kCreatedKey = "DatabaseCreated";

  // Made by the engine as a service; use Instance().
  explicit Database(Engine& engine);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  int Gold() const;
  void Gold(int value);
  // Adds `amount` (negative to take) to the gold, stopping at the int limits instead of
  // wrapping past them. Every payment and charge goes through here.
  void AddGold(int amount);
  // A position in the catalogue's Busses.
  int CurrentBus() const;
  void CurrentBus(int value);
  bool CurrentBusMaterialIsTexture() const;
  void CurrentBusMaterialIsTexture(bool value);
  int CurrentBusMaterialIndex() const;
  void CurrentBusMaterialIndex(int value);
  std::vector<std::string> Busses() const;
  void Busses(const std::vector<std::string>& value);
  std::vector<std::string> Levels() const;
  void Levels(const std::vector<std::string>& value);
  std::vector<std::string> FreeMaps() const;
  void FreeMaps(const std::vector<std::string>& value);
  int QualityLevel() const;
  // Applies the level to the quality settings and to the "Camera" object's lens dirt (on at
  // level 5 only), then stores it.
  void QualityLevel(int value);
  bool Mute() const;
  void Mute(bool value);
  int Lang() const;
  void Lang(int value);
  int ControllerType() const;
  void ControllerType(int value);
  // The driving view last chosen (near chase 0, far chase, driver's seat, above); -1 while
  // none has been.
  int CameraView() const;
  void CameraView(int value);
  std::string Version() const;
  void Version(std::string_view value);
  bool first() const;
  void first(bool value);
  int DailyRewardDay() const;
  void DailyRewardDay(int value);
  int DailyRewardGiven() const;
  void DailyRewardGiven(int value);

  // Writes every default; leaves the creation marker, DailyRewardGiven and all keys it does not
  // name as they are.
  void Defaults();
  // Deletes every key of the store (other subsystems' keys too), writes the defaults and the
  // creation marker.
  void Reset();
  // Makes everything written so far durable now.
  void Save();

  bool CheckBus(std::string_view name) const;
  // Appends to the owned buses; false, changing nothing, when already owned. Takes no gold.
  bool addBus(std::string_view name);
  // Whether the mission is open; the catalogue's first mission always is.
  bool CheckLevel(std::string_view name) const;
  bool addLevel(std::string_view name);
  // Whether the free map exists and the mission that unlocks it is open.
  bool CheckFreeMap(std::string_view name) const;
  bool CheckHadFreeMap(std::string_view name) const;
  // Buys the free map for its price; false, with nothing charged, when it is locked, already
  // bought or too dear.
  bool addFreeMap(std::string_view name);

  void BuyBusMaterial(int busID, bool texture, int index);
  bool IsBusMaterialInInventory(int busID, bool texture, int index) const;

 private:
  bool inList(std::string_view list, std::string_view name) const;
  bool append(std::string_view list, std::string_view name);

  Engine& engine_;
  KeyValueStore& store_;
};

}  // namespace citybus
