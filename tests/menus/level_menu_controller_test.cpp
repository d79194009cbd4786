// The mission menu: locks, free-map states, pages, the free-map buttons and buying.

#include "menu_fixture.h"
#include "platform/scene_manager.h"

namespace menus {
namespace {

using Strings = std::vector<std::string>;

// Works on a small menu built in code. Missions, free maps and gold live in the profile, which
// stays when the menu is cleared, so a test can build a second menu on the same progress.
class LevelMenu : public MenuScene {
 protected:
  // A mission menu of 3 mission and 3 free-map buttons, started with `gold`.
  LevelMenuController& start(int gold, std::initializer_list<const char*> openMissions = {}) {
    // Missions and gold must be in the profile before the frame below, because the menu's first
    // activation already buys the free maps they allow.
    for (const char* m : openMissions) profile().addLevel(m);
    profile().Gold(gold);
    LevelMenuController& l = buildLevelMenu(nullptr, 3, 3);
    engine.runFrame();
    return l;
  }
  Strings overlays(LevelMenuController& l, int map) {
    Strings out = shown(*l.FreeMapButtons[map]);
    // The label is shown in every state, so it is dropped to leave only what tells the states
    // apart.
    std::erase(out, "Label");
    return out;
  }
  std::string price(LevelMenuController& l, int map) {
    return l.FreeMapButtons[map]->findChild("fiyat")->getComponent<Text>()->text;
  }
};

// Locks are switched on for missions 1 and 3 beforehand, so the refresh has to hide them and not
// merely leave them hidden. Mission 1 is open without being added to the profile.
TEST_F(LevelMenu, ALockShowsOnEveryMissionThatIsNotOpen) {
  LevelMenuController& l = start(0, {"3"});
  l.levelButtons[0]->findChild("Image")->setActive(true);
  l.levelButtons[2]->findChild("Image")->setActive(true);
  l.CheckLevels();
  EXPECT_EQ(shown(*l.levelButtons[0]), Strings{});
  EXPECT_EQ(shown(*l.levelButtons[1]), Strings{"Image"});
  EXPECT_EQ(shown(*l.levelButtons[2]), Strings{});
}

// A free map depends on a mission: the first opens with 5 and the third with 15. "open_level"
// stands for the missing mission and "fiyat" for the price, and the lock goes away only with the
// purchase.
TEST_F(LevelMenu, AFreeMapShowsClosedBuyableOrOwned) {
  struct Case {
    const char* name;
    std::vector<const char*> open;
    std::vector<const char*> bought;
    Strings overlays;
  };
  for (const Case& k : {Case{"closed", {}, {}, {"open_level", "kilit"}},
                        Case{"buyable", {"5"}, {}, {"fiyat", "kilit"}},
                        Case{"owned", {"5"}, {"FREE 1"}, {}}}) {
    SCOPED_TRACE(k.name);
    for (const char* m : k.open) profile().addLevel(m);
    LevelMenuController& l = buildLevelMenu(nullptr, 3, 3);
    // The order matters: gold is there while addFreeMap runs and is gone before the first frame.
    profile().Gold(5000);
    for (const char* b : k.bought) EXPECT_TRUE(profile().addFreeMap(b));
    profile().Gold(0);  // so that the first activation buys nothing
    engine.runFrame();
    l.CheckLevels();
    EXPECT_EQ(overlays(l, 0), k.overlays);
    if (std::string(k.name) == "buyable") {
      EXPECT_EQ(price(l, 0), "1000");
    }
    EXPECT_EQ(overlays(l, 2), (Strings{"open_level", "kilit"})) << "free map 3 opens with 15";
    // Both calls are needed between cases: Reset empties the profile and clear removes the menu.
    // Otherwise mission 5 would still be open for the next case.
    profile().Reset();
    clear();
  }
}

// 999 is one short of the price and 1000 is exactly enough, so the pair of starts fixes the
// comparison at the border.
TEST_F(LevelMenu, TheFirstActivationBuysEveryOpenAffordableFreeMapOnce) {
  {
    LevelMenuController& l = start(999, {"5"});
    EXPECT_FALSE(profile().CheckHadFreeMap("FREE 1"));
    EXPECT_EQ(profile().Gold(), 999);
    l.CheckLevels();
    EXPECT_EQ(overlays(l, 0), (Strings{"fiyat", "kilit"}));
    EXPECT_EQ(price(l, 0), "1000");
    clear();
  }
  // No mission is passed here: mission 5 is still in the profile from the block above, and without
  // it the map would be closed and not bought.
  LevelMenuController& l = start(1000);
  EXPECT_TRUE(profile().CheckHadFreeMap("FREE 1"));
  EXPECT_EQ(profile().Gold(), 0);
  EXPECT_EQ(overlays(l, 0), Strings{}) << "the purchase shows at once";
  clear();

  // The gold is set to 1000 again, so a second charge would be affordable and would show.
  start(1000);
  EXPECT_EQ(profile().Gold(), 1000) << "an owned map is not charged again";
  EXPECT_EQ(profile().FreeMaps(), Strings{"FREE 1"});
}

TEST_F(LevelMenu, BuyingTakesExactlyThePriceAndShortOfGoldChangesNothing) {
  // Started with no gold, so the first activation cannot buy the map and the purchase is left to
  // the button.
  LevelMenuController& l = start(0, {"10"});
  l.CheckLevels();
  profile().Gold(999);
  l.FreeMapClick(1);
  EXPECT_TRUE(l.FreeMapBuyingScreen->activeSelf());
  EXPECT_EQ(l.FreeMapPriceText->getComponent<Text>()->text, "1000");
  // A refused purchase keeps the screen open, the gold whole and the overlays unchanged.
  l.Buy();
  EXPECT_TRUE(l.FreeMapBuyingScreen->activeSelf());
  EXPECT_EQ(profile().Gold(), 999);
  EXPECT_EQ(overlays(l, 1), (Strings{"fiyat", "kilit"}));

  profile().Gold(1000);
  // Buy works on the map pressed last, so the second try needs no new press on the button.
  l.Buy();
  EXPECT_FALSE(l.FreeMapBuyingScreen->activeSelf());
  EXPECT_EQ(profile().Gold(), 0);
  EXPECT_EQ(profile().FreeMaps(), Strings{"FREE 2"});
  EXPECT_EQ(overlays(l, 1), Strings{});
}

TEST_F(LevelMenu, AClosedFreeMapIgnoresItsPressAndAnOwnedOneOpens) {
  // The 1000 gold is spent on free map 1 at the first activation, so that one is owned below,
  // while free map 2 stays closed without mission 10.
  LevelMenuController& l = start(1000, {"5"});
  l.FreeMapClick(1);
  EXPECT_FALSE(l.FreeMapBuyingScreen->activeSelf()) << "free map 2 is closed";
  // The press is remembered even though it opens nothing. Only presses beyond the catalogue leave
  // the index alone.
  EXPECT_EQ(l.last_freemap_click_index, 1);

  l.FreeMapClick(0);
  EXPECT_FALSE(l.FreeMapBuyingScreen->activeSelf());
  EXPECT_TRUE(l.levelEngine->LoadingPanel->activeSelf());
  // The mode and the level's name are written to the store as well as the scene being loaded,
  // since "SEHIR GUNDUZ" is the name of a scene and not of the free map.
  EXPECT_EQ(store().getInt("Mode"), 2);
  EXPECT_EQ(store().getString("LoadingLevel"), "FREE 1");
  EXPECT_TRUE(engine.runUntil([&] { return engine.scenes().activeName() == "SEHIR GUNDUZ"; }, 2));
}

// The 31st mission button and the fourth free-map button have no entry behind them. A refresh that
// indexed the catalogue by button would run past its end there.
TEST_F(LevelMenu, ButtonsAndPressesBeyondTheCatalogueAreIgnored) {
  profile().addLevel("5");
  LevelMenuController& l = buildLevelMenu(nullptr, 31, 4);
  engine.runFrame();
  l.CheckLevels();
  EXPECT_EQ(shown(*l.levelButtons[30]), Strings{"Image"}) << "left as the scene has it";
  // All three overlays at once is a state no real free map shows, which proves that the refresh
  // never touched this button.
  EXPECT_EQ(overlays(l, 3), (Strings{"open_level", "fiyat", "kilit"}));
  for (int i : {3, -1}) {
    l.FreeMapClick(i);
    EXPECT_EQ(l.last_freemap_click_index, 0);
  }
  EXPECT_FALSE(l.FreeMapBuyingScreen->activeSelf());
  // Written directly, because a press could not set it. Buy has to check the index itself.
  l.last_freemap_click_index = 7;
  l.Buy();
  EXPECT_EQ(profile().FreeMaps(), Strings{"FREE 1"}) << "bought at the start, nothing since";
}

// The button without a lock is the first one, so a refresh that stopped at it would never reach
// the second, whose lock must show.
TEST_F(LevelMenu, AMissionButtonWithoutALockIsSkippedAndTheRefreshGoesOn) {
  LevelMenuController& l = start(0);
  engine.world().destroy(*l.levelButtons[0]->findChild("Image"));
  engine.runFrame();
  l.CheckLevels();
  EXPECT_EQ(shown(*l.levelButtons[1]), Strings{"Image"});
}

// Pages two and three only switch the mission pages, so "FreeMaps" stays up beside them once
// shown. ShowMissions is the call that hides it.
TEST_F(LevelMenu, PagesTwoAndThreeLeaveTheFreeMapPageAsItIs) {
  LevelMenuController& l = start(0);
  l.ShowFreemode();
  EXPECT_EQ(shown(l.object()), Strings{"FreeMaps"});
  l.ShowMissions2();
  EXPECT_EQ(shown(l.object()), (Strings{"Missions2", "FreeMaps"}));
  l.ShowMissions3();
  EXPECT_EQ(shown(l.object()), (Strings{"Missions3", "FreeMaps"}));
  l.ShowMissions();
  EXPECT_EQ(shown(l.object()), Strings{"Missions"});
}

}  // namespace
}  // namespace menus
