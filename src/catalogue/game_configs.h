#pragma once
// The fixed catalogue of the game: buses and their prices, the missions and their scenes, the
// free maps with their scenes, unlock missions and prices, the finish price rates, the main-menu
// scene and the catalogue version. Everything else names buses, missions and free maps by these
// identifiers, and the profile stores the same strings.
//
// The tables are compile-time constants, so they are filled before any use, whatever the order
// in which other files start up, and cost no allocation.

#include <array>
#include <string_view>

namespace citybus {

class GameConfigs {
 public:
  GameConfigs() = delete;

  static constexpr std::string_view Version = "2.0.0";

  static constexpr std::array<std::string_view, 5> Busses = {
      "bus_modern", "bus_london", "bus_school", "bus_yeni_city2", "bus_direksiyonlu"};
  static constexpr std::array<int, 5> BusPrices = {15000, 20000, 25000, 28000, 39000};

  // Mission n (counted from 1) is at position n - 1.
  static constexpr std::array<std::string_view, 30> Levels = {
      "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15",
      "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30"};
  // Missions 1 to 15 cycle day, snow, night; from 16 on the order is its own.
  static constexpr std::array<std::string_view, 30> Scenes = {
      "SEHIR GUNDUZ", "SEHIR KARLI",  "SEHIR GECE",   "SEHIR GUNDUZ", "SEHIR KARLI",
      "SEHIR GECE",   "SEHIR GUNDUZ", "SEHIR KARLI",  "SEHIR GECE",   "SEHIR GUNDUZ",
      "SEHIR KARLI",  "SEHIR GECE",   "SEHIR GUNDUZ", "SEHIR KARLI",  "SEHIR GECE",
      "SEHIR GUNDUZ", "SEHIR GECE",   "SEHIR KARLI",  "SEHIR GUNDUZ", "SEHIR GECE",
      "SEHIR KARLI",  "SEHIR GUNDUZ", "SEHIR GECE",   "SEHIR KARLI",  "SEHIR GUNDUZ",
      "SEHIR KARLI",  "SEHIR GECE",   "SEHIR GUNDUZ", "SEHIR KARLI",  "SEHIR GECE"};

  static constexpr std::array<std::string_view, 3> FreeMaps = {"FREE 1", "FREE 2", "FREE 3"};
  static constexpr std::array<std::string_view, 3> FreeMapScenes = {"SEHIR GUNDUZ", "SEHIR GECE",
                                                                    "SEHIR KARLI"};
  // The mission that must be open before each free map can be bought.
  static constexpr std::array<std::string_view, 3> FreeMapOpenLevel = {"5", "10", "15"};

  static constexpr std::string_view MainMenuScene = "0-Menu";

  static constexpr std::array<int, 3> FreeMapPrices = {1000, 1000, 1000};

  // A paint colour costs the bus price times colorPriceRate, a body texture times
  // texturePriceRate.
  static constexpr float colorPriceRate = 0.05f;
  static constexpr float texturePriceRate = 0.1f;

  // Position of the identifier in its table (exact, case-sensitive match), or -1.
  static int GetBusID(std::string_view name);
  static int GetLevelID(std::string_view name);
  static int GetFreeMapID(std::string_view name);
};

}  // namespace citybus
