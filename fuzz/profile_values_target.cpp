/*
 * Fills the engine's emptied store from the input, one value a line, and then reads it through the
 * player profile and spawns a bus. The store has to be filled before those reads, or they would
 * see no input at all. No result is compared here, so an input fails by crashing, throwing or
 * tripping a sanitizer.
 */
#include <charconv>
#include <string>
#include <string_view>

#include "catalogue/game_configs.h"
#include "fuzz_support.h"
#include "mission/bus_spawn.h"
#include "platform/store.h"
#include "profile/database.h"
#include "targets.h"

namespace citybus::fuzz {

namespace {

// Sets one "key=T:value" line; lines of another shape are skipped.
void setLine(KeyValueStore& store, std::string_view line) {
  size_t eq = line.find('=');
  // The shortest accepted tail is three characters, as in "Gold=i:", which leaves an empty value;
  // the size test also keeps both later indexings inside the line.
  if (eq == std::string_view::npos || line.size() < eq + 3 || line[eq + 2] != ':') return;
  std::string_view key = line.substr(0, eq), value = line.substr(eq + 3);
  switch (line[eq + 1]) {
    case 'i': {
      int v = 0;
      // A failed parse leaves v alone, so "abc" or a number too large for int stores 0, while
      // "12x" stores 12.
      std::from_chars(value.data(), value.data() + value.size(), v);
      store.setInt(key, v);
      break;
    }
    case 'f': {
      float v = 0;
      std::from_chars(value.data(), value.data() + value.size(), v);
      store.setFloat(key, v);
      break;
    }
    case 's': store.setString(key, value); break;
    default: break;
  }
}

}  // namespace

int profileValues(const std::uint8_t* data, std::size_t size) {
  Engine& engine = freshEngine();
  KeyValueStore& store = engine.service<KeyValueStore>();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    size_t nl = text.find('\n');
    setLine(store, text.substr(0, nl));
    // A last line without a newline was taken whole above, so the text becomes empty and the loop
    // ends.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }

  Database& profile = Database::Instance();
  profile.Gold();
  profile.Busses();
  profile.Levels();
  profile.FreeMaps();
  profile.Version();
  profile.first();
  profile.Mute();
  profile.Lang();
  profile.ControllerType();
  profile.DailyRewardDay();
  profile.DailyRewardGiven();
  for (auto bus : GameConfigs::Busses) profile.CheckBus(bus);
  for (auto level : GameConfigs::Levels) profile.CheckLevel(level);
  for (auto map : GameConfigs::FreeMaps) {
    profile.CheckFreeMap(map);
    profile.CheckHadFreeMap(map);
  }
  profile.IsBusMaterialInInventory(profile.CurrentBus(), profile.CurrentBusMaterialIsTexture(),
                                   profile.CurrentBusMaterialIndex());
  profile.QualityLevel(profile.QualityLevel());
  SpawnBus(engine);
  emptyWorld(engine);
  return 0;
}

}  // namespace citybus::fuzz
