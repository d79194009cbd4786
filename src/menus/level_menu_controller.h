#pragma once
// The mission menu: three pages of mission buttons, open or locked, and a page of free maps,
// each closed (its opening mission is locked), buyable (its price shows) or owned. An owned
// free map opens from its button; a buyable one is bought through the buying screen.
//
// Mission button i stands for the catalogue's mission i, free-map button i for free map i
// (counted from 0); buttons beyond the catalogue are left alone.

#include <vector>

#include "garage/marketing.h"
#include "mission/level_engine.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class LevelMenuController : public Component {
 public:
  // The garage, whose gold labels a purchase brings up to date.
  Ref<Marketing> marketing;  // required
  Ref<SceneObject> missions;  // required
  Ref<SceneObject> missions2;  // required
  Ref<SceneObject> missions3;  // required
  Ref<SceneObject> freemode;  // required
  std::vector<Ref<SceneObject>> levelButtons;
  std::vector<Ref<SceneObject>> FreeMapButtons;
  Ref<LevelEngine> levelEngine;  // required
  Ref<SceneObject> FreeMapBuyingScreen;  // required
  // Carries the buying screen's price text.
  Ref<SceneObject> FreeMapPriceText;
  int last_freemap_click_index = 0;
  // Shown when the gold does not reach the price of the free map to buy.
  Ref<SceneObject> NotEnoughGoldPanel;  // required
  // Optional: where that panel, which covers the buying screen's price, repeats it.
  Ref<Text> NotEnoughGoldPrice;
  // Optional: the pages' tabs, in the order missions, missions2, missions3, freemode; the tab
  // of each shown page is marked.
  std::vector<Ref<SceneObject>> tabs;

  // At the first activation, buys every free map that is open, not owned and affordable.
  void onStart() override;

  // Brings every button's overlays in step with the profile: a mission's "Image" shows while it
  // is locked; a free map's "open_level" while closed, "fiyat" with the price while buyable,
  // "kilit" while not owned.
  void CheckLevels();
  void ShowMissions();
  // Pages 2 and 3 leave the free-map page as it is.
  void ShowMissions2();
  void ShowMissions3();
  void ShowFreemode();
  // Plays an owned free map, offers a buyable one on the buying screen, ignores a closed one.
  void FreeMapClick(int i);
  // Buys the free map pressed last; short of gold it says so on `NotEnoughGoldPanel`, over the
  // buying screen, which stays, and nothing is bought.
  void Buy();
  void CloseFreeMapBuyingScreen();

  static void describe(TypeBuilder<LevelMenuController>& t) {
    t.name("LevelMenuController");
    t.field("marketing", &LevelMenuController::marketing).required();
    t.field("missions", &LevelMenuController::missions).required();
    t.field("missions2", &LevelMenuController::missions2).required();
    t.field("missions3", &LevelMenuController::missions3).required();
    t.field("freemode", &LevelMenuController::freemode).required();
    t.field("levelButtons", &LevelMenuController::levelButtons);
    t.field("FreeMapButtons", &LevelMenuController::FreeMapButtons);
    t.field("levelEngine", &LevelMenuController::levelEngine).required();
    t.field("FreeMapBuyingScreen", &LevelMenuController::FreeMapBuyingScreen).required();
    t.field("FreeMapPriceText", &LevelMenuController::FreeMapPriceText);
    t.field("last_freemap_click_index", &LevelMenuController::last_freemap_click_index);
    t.field("NotEnoughGoldPanel", &LevelMenuController::NotEnoughGoldPanel).required();
    t.field("NotEnoughGoldPrice", &LevelMenuController::NotEnoughGoldPrice);
    t.field("tabs", &LevelMenuController::tabs);
    t.op("CheckLevels", &LevelMenuController::CheckLevels);
    t.op("ShowMissions", &LevelMenuController::ShowMissions);
    t.op("ShowMissions2", &LevelMenuController::ShowMissions2);
    t.op("ShowMissions3", &LevelMenuController::ShowMissions3);
    t.op("ShowFreemode", &LevelMenuController::ShowFreemode);
    t.op("FreeMapClick", &LevelMenuController::FreeMapClick);
    t.op("Buy", &LevelMenuController::Buy);
    t.op("CloseFreeMapBuyingScreen", &LevelMenuController::CloseFreeMapBuyingScreen);
  }

 private:
  void show(const Ref<SceneObject>& page, bool on);
  void markTabs();
};

}  // namespace citybus
