/*
 * Checks the fixed game tables: identifiers, the scene of each mission, and the prices of bus
 * finishes. Lookups turn an identifier into an index from 0, which then selects entries in the
 * other tables, as the price test does with a bus.
 */
#include <gtest/gtest.h>

#include <string>

#include "catalogue/game_configs.h"

using namespace citybus;

namespace {

// The three lookups share one signature, so a plain function pointer lets one table cover them.
struct LookupCase {
  int (*lookup)(std::string_view);
  const char* name;
  int expected;
};

TEST(GameConfigs, LookupsFindExactIdentifiersOnly) {
  // Mission "30" has index 29, and -1 means not found. Letter case, leading zeros and trailing
  // spaces count, so "01" is not "1".
  const LookupCase cases[] = {
      {GameConfigs::GetLevelID, "1", 0},
      {GameConfigs::GetLevelID, "30", 29},
      {GameConfigs::GetLevelID, "31", -1},
      {GameConfigs::GetLevelID, "", -1},
      {GameConfigs::GetLevelID, "01", -1},
      {GameConfigs::GetFreeMapID, "FREE 2", 1},
      {GameConfigs::GetFreeMapID, "free 2", -1},
      {GameConfigs::GetFreeMapID, "FREE 3", 2},
      {GameConfigs::GetBusID, "bus_modern", 0},
      {GameConfigs::GetBusID, "bus_direksiyonlu", 4},
      {GameConfigs::GetBusID, "bus_direksiyonlu1", -1},
      {GameConfigs::GetBusID, "bus_london ", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.lookup(c.name), c.expected) << '"' << c.name << '"';
}

TEST(GameConfigs, MissionIdentifiersAndScenes) {
  for (size_t i = 0; i < GameConfigs::Levels.size(); ++i)
    EXPECT_EQ(GameConfigs::Levels[i], std::to_string(i + 1));
  const std::string_view cycle[] = {"SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"};
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(GameConfigs::Scenes[i], cycle[i % 3]) << i + 1;
  // From mission 16 the day-snow-night cycle does not continue.
  EXPECT_EQ(GameConfigs::Scenes[15], "SEHIR GUNDUZ");
  EXPECT_EQ(GameConfigs::Scenes[16], "SEHIR GECE");
  EXPECT_EQ(GameConfigs::Scenes[29], "SEHIR GECE");
}

TEST(GameConfigs, FinishPricesAreSharesOfTheBusPrice) {
  const int steering = GameConfigs::GetBusID("bus_direksiyonlu");
  // The float products are compared exactly, so the rates must give whole prices here. A texture
  // costs twice as much as a colour: 3900 to 1950.
  EXPECT_EQ(GameConfigs::BusPrices[steering] * GameConfigs::colorPriceRate, 1950.0f);
  EXPECT_EQ(GameConfigs::BusPrices[steering] * GameConfigs::texturePriceRate, 3900.0f);
  EXPECT_EQ(GameConfigs::BusPrices[0] * GameConfigs::colorPriceRate, 750.0f);
  EXPECT_EQ(GameConfigs::BusPrices[0] * GameConfigs::texturePriceRate, 1500.0f);
}

}  // namespace
