#pragma once
// The garage of the menu scene: one bus at a time on a turntable with its stat bars and price;
// the player browses the catalogue, buys buses with gold, makes an owned one the current bus,
// and buys and wears its paint colours and body textures. It also keeps the menu's seven gold
// labels up to date (at every purchase and every 10 s), checks the profile's version and
// grants the first bus when the menu starts, and offers a rewarded video and the store pages.
//
// Every price is a whole number of gold: what a label shows is what is compared with the gold
// and what is charged. A special bus (one whose template carries CarIsSpecial) is never sold,
// and a finish is offered only on an owned bus.

#include <string>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class Database;

class Marketing : public Component {
 public:
  int selectedBusIndex = 0;       // position in the catalogue of the bus on show
  int selectedMaterialIndex = 0;  // the finish on show
  bool selectedIsTexture = false;
  int price = 0;                  // what Buy would charge for the bus or finish on show
  bool buyed = true;              // the bus on show is owned
  bool materialBuyed = true;      // the finish on show is owned
  Vec3 offset{0, 2, 0};           // of the bus on show from the turntable
  bool resetDB = false;           // reset the profile at every start (development)

  // Settings: the store page is the prefix followed by the application's identifier.
  std::string storePagePrefix = "market://details?id=";
  std::string moreGamesAddress;

  Ref<SceneObject> Platform;
  Ref<SceneObject> SelectButton, PaintSelectbtn;
  Ref<SceneObject> BuyButton, PaintBuyBtn;
  Ref<SceneObject> NotEnoghtGoldPannel;
  Ref<SceneObject> SelectBus;
  Ref<SceneObject> SpecialCarText;
  // Each group holds one child per bus, named by its catalogue id.
  Ref<SceneObject> speedBars, accBars, controlBars;
  Ref<Text> GoldText, GarageTextGold, GPaintTextGold, StoreGoldText, LvlslctnText, FreeGoldText,
      NotenoughGoldtext;
  // Optional: where the not-enough-gold panel, which covers the price on show, repeats the price
  // of the purchase the gold fell short of.
  Ref<Text> NotEnoughGoldPrice;
  // Each is shown and hidden with its parent object.
  Ref<Text> PriceText, paintpricetext;
  // One child per bus, named by its catalogue id, holding groups of finish buttons.
  Ref<SceneObject> MaterialPanel;

  // The version check, the first bus, the current bus on the turntable, the gold labels.
  void onStart() override;
  // The development keys q, w and e step through the finishes of the bus on show.
  void onFrame() override;
  // The bus on show follows the turntable.
  void onLateFrame() override;

  void NextBus();
  void BackBus();
  // Buys the bus on show or, on an owned bus, the finish on show.
  void Buy();
  // Makes the bus on show, with the finish on show, the one driven; only when both are owned.
  void Select();
  void Back();
  void BacktoGarage();
  void LoadCurrentBus();
  void UpdateGoldText();
  void RewardVideo();
  void playad();
  void RateUs();
  void MoreGames();

  // The paint panel.
  void ShowMaterialPanel(const std::string& name);
  void HideMaterialPanel();
  void SelectColor(int index);
  void SelectTexture(int index);
  void ShowColors() {}
  void ShowTextures() {}

  void ShowMaterial2(int index, int matIndex, bool isTexture);
  void LoadBus(int index, int matIndex, bool isTexture);
  void ShowBus(int index);
  void UpdateUI(const std::string& vehicleName);
  // Puts a finish of an owned bus on offer: its price, or the select buttons when owned.
  void ShowMaterial(int index, int matIndex, bool isTexture);

  // The price of a paint colour or body texture of a bus, in whole gold.
  static int finishPrice(int busIndex, bool isTexture);
  // Whether the bus on show has this finish.
  bool finishExists(bool isTexture, int index) const;

  static void describe(TypeBuilder<Marketing>& t) {
    t.name("Marketing");
    t.field("selectedBusIndex", &Marketing::selectedBusIndex);
    t.field("selectedMaterialIndex", &Marketing::selectedMaterialIndex);
    t.field("selectedIsTexture", &Marketing::selectedIsTexture);
    t.field("price", &Marketing::price);
    t.field("buyed", &Marketing::buyed);
    t.field("materialBuyed", &Marketing::materialBuyed);
    t.field("offset", &Marketing::offset);
    t.field("resetDB", &Marketing::resetDB);
    t.field("storePagePrefix", &Marketing::storePagePrefix);
    t.field("moreGamesAddress", &Marketing::moreGamesAddress);
    t.field("Platform", &Marketing::Platform);
    t.field("SelectButton", &Marketing::SelectButton);
    t.field("PaintSelectbtn", &Marketing::PaintSelectbtn);
    t.field("BuyButton", &Marketing::BuyButton);
    t.field("PaintBuyBtn", &Marketing::PaintBuyBtn);
    t.field("NotEnoghtGoldPannel", &Marketing::NotEnoghtGoldPannel);
    t.field("SelectBus", &Marketing::SelectBus);
    t.field("SpecialCarText", &Marketing::SpecialCarText);
    t.field("speedBars", &Marketing::speedBars);
    t.field("accBars", &Marketing::accBars);
    t.field("controlBars", &Marketing::controlBars);
    t.field("GoldText", &Marketing::GoldText);
    t.field("GarageTextGold", &Marketing::GarageTextGold);
    t.field("GPaintTextGold", &Marketing::GPaintTextGold);
    t.field("StoreGoldText", &Marketing::StoreGoldText);
    t.field("LvlslctnText", &Marketing::LvlslctnText);
    t.field("FreeGoldText", &Marketing::FreeGoldText);
    t.field("NotenoughGoldtext", &Marketing::NotenoughGoldtext);
    t.field("NotEnoughGoldPrice", &Marketing::NotEnoughGoldPrice);
    t.field("PriceText", &Marketing::PriceText);
    t.field("paintpricetext", &Marketing::paintpricetext);
    t.field("MaterialPanel", &Marketing::MaterialPanel);
    t.op("NextBus", &Marketing::NextBus);
    t.op("BackBus", &Marketing::BackBus);
    t.op("Buy", &Marketing::Buy);
    t.op("Select", &Marketing::Select);
    t.op("Back", &Marketing::Back);
    t.op("BacktoGarage", &Marketing::BacktoGarage);
    t.op("LoadCurrentBus", &Marketing::LoadCurrentBus);
    t.op("UpdateGoldText", &Marketing::UpdateGoldText);
    t.op("RewardVideo", &Marketing::RewardVideo);
    t.op("playad", &Marketing::playad);
    t.op("RateUs", &Marketing::RateUs);
    t.op("MoreGames", &Marketing::MoreGames);
    t.op("ShowMaterialPanel", &Marketing::ShowMaterialPanel);
    t.op("HideMaterialPanel", &Marketing::HideMaterialPanel);
    t.op("SelectColor", &Marketing::SelectColor);
    t.op("SelectTexture", &Marketing::SelectTexture);
    t.op("ShowColors", &Marketing::ShowColors);
    t.op("ShowTextures", &Marketing::ShowTextures);
  }

  // An amount of gold as the labels show it.
  static std::string gold(int amount);

 private:
  static void show(const Ref<SceneObject>& o, bool on);
  // A price text and the parent object shown and hidden with it.
  static void showPrice(const Ref<Text>& text, bool on, const std::string& value);
  // Says on the not-enough-gold panel that the gold falls short of `cost`.
  void shortOf(int cost);

  Database& profile();
  // The stored current bus, or the first owned bus when the stored one is not in the catalogue.
  int currentBusIndex();
  bool showingSpecialBus() const;
  // The controls for a bus that is not owned; both pages when `paintPage`.
  void offerBus(int index, bool paintPage);
  void wearOnShow(int matIndex, bool isTexture);
  void stepDevelopmentFinish(int step, bool flipKind);

  // Run-time state, never read from a scene file.
  Ref<SceneObject> bus;  // the copy on the turntable
  Database* db = nullptr;
  Input* input_ = nullptr;
  Input::Handle keyNext_ = 0, keyPrevious_ = 0, keyKind_ = 0;
  int developmentIndex_ = 0;
  bool developmentTexture_ = false;
};

}  // namespace citybus
