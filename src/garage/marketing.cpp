/*
 * Shows one catalogue bus at a time on a platform and keeps prices and buttons in step with what
 * the profile owns. The saved choice comes in through ShowMaterial2 and browsing through ShowBus;
 * both replace the model in LoadBus and then set `buyed` and `materialBuyed`. Select and Buy act
 * on those flags and the selected indexes, so a bus must have been shown before they run. Gold and
 * ownership live in the Database, and UpdateGoldText copies the gold to the labels after a
 * purchase, on a reward and on a timer.
 */
#include "garage/marketing.h"

#include <string>

#include "ads/ad_requests.h"
#include "ads/reward_hooks.h"
#include "catalogue/game_configs.h"
#include "garage/profile_version.h"
#include "mission/material_loader.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene_file.h"
#include "profile/database.h"
#include "vehicle_extras/car_is_special.h"

namespace citybus {

namespace {

// Valid bus indexes run from 0 to one less than this, and one index picks both the name in Busses
// and the price in BusPrices.
constexpr int kBusCount = static_cast<int>(GameConfigs::Busses.size());

}  // namespace

void Marketing::show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setActive(on);
}

// Switches the label's parent, so whatever surrounds the label appears and vanishes with it. The
// text is set even when the parent is being hidden.
void Marketing::showPrice(const Ref<Text>& text, bool on, const std::string& value) {
  if (!text) return;
  text->text = value;
  if (SceneObject* parent = text->object().parent()) parent->setActive(on);
}

std::string Marketing::gold(int amount) { return std::to_string(amount) + "$"; }

// Fetched on first use, so UpdateGoldText also works when DailyRewardSystem calls it before this
// component's `onStart`.
Database& Marketing::profile() {
  if (!db) db = &Database::Instance();
  return *db;
}

void Marketing::onStart() {
  log::info("selectedBusIndex " + std::to_string(selectedBusIndex));
  Database& p = profile();
  log::info("Database.Instance.CurrentBus " + std::to_string(p.CurrentBus()));
  // A reset has to come first, so that the version check and the load below see the emptied
  // profile.
  if (resetDB) p.Reset();
  // DailyRewardSystem makes the same call in its own `onStart`, so neither relies on the other
  // starting first.
  checkProfileVersion(engine());
  LoadCurrentBus();
  UpdateGoldText();
  // Catches gold changes whose author did not call UpdateGoldText.
  engine().invokeRepeating(*this, "UpdateGoldText", 10, 10);
  // The hook can outlive this component, so it holds a Ref, tests it on each call and returns
  // false once the garage is gone.
  RewardHooks::of(engine()).goldChanged = [self = Ref<Marketing>(this)] {
    if (self) self->UpdateGoldText();
    return static_cast<bool>(self);
  };

  input_ = &engine().service<Input>();
  // Keys by the names the window gives them, in lower case.
  keyNext_ = input_->buttonHandle("q");
  keyPrevious_ = input_->buttonHandle("w");
  keyKind_ = input_->buttonHandle("e");
}

void Marketing::onLateFrame() {
  if (!bus || !Platform) return;
  // `offset` is added along the world's axes: a turning platform spins the bus on the spot and
  // does not swing it round.
  bus->transform().setPosition(Platform->transform().position() + offset);
  bus->transform().setRotation(Platform->transform().rotation());
}

// Returns an index that is always safe to look up. A stored -1 with bus 2 as the first one owned
// gives 2, and with none owned gives 0. The profile itself is left as it is until Select writes to
// it.
int Marketing::currentBusIndex() {
  const int stored = profile().CurrentBus();
  if (stored >= 0 && stored < kBusCount) return stored;
  int fallback = 0;
  for (int b = 0; b < kBusCount; ++b)
    if (profile().CheckBus(GameConfigs::Busses[b])) {
      fallback = b;
      break;
    }
  log::warning("Marketing: the profile's current bus " + std::to_string(stored) +
               " is not in the catalogue; showing \"" +
               std::string(GameConfigs::Busses[fallback]) + "\"");
  return fallback;
}

void Marketing::LoadCurrentBus() {
  selectedBusIndex = currentBusIndex();
  log::info("selectedBusIndex " + std::to_string(selectedBusIndex));
  selectedMaterialIndex = profile().CurrentBusMaterialIndex();
  selectedIsTexture = profile().CurrentBusMaterialIsTexture();
  ShowMaterial2(selectedBusIndex, selectedMaterialIndex, selectedIsTexture);
}

bool Marketing::showingSpecialBus() const {
  return bus && bus->getComponentInChildren<CarIsSpecial>(true) != nullptr;
}

// Expects the bus of `index` to be loaded already, because whether it is special is read from the
// model on show. Callers have checked the range of `index`. Without `paintPage` the paint price
// stays as the caller left it.
void Marketing::offerBus(int index, bool paintPage) {
  price = GameConfigs::BusPrices[index];
  const bool special = showingSpecialBus();
  showPrice(PriceText, true, special ? "" : gold(price));
  if (paintPage) showPrice(paintpricetext, true, special ? "" : gold(price));
  show(SelectButton, false);
  show(PaintSelectbtn, false);
  show(BuyButton, !special);
  show(PaintBuyBtn, paintPage && !special);
  show(SpecialCarText, special);
}

void Marketing::ShowMaterial2(int index, int matIndex, bool isTexture) {
  if (index < 0 || index >= kBusCount) return;
  // Has to run before finishExists, which counts the finishes of the bus on show and would
  // otherwise judge by the previous one.
  LoadBus(index, matIndex, isTexture);
  // A saved finish the bus does not have (a damaged or hand-edited profile) is never offered,
  // bought or recorded: the bus shows its first paint.
  if (!finishExists(isTexture, matIndex)) {
    log::warning("Marketing: the saved finish " + std::string(isTexture ? "texture " : "colour ") +
                 std::to_string(matIndex) + " is not one of \"" +
                 std::string(GameConfigs::Busses[index]) + "\"'s; its first paint is shown");
    matIndex = 0;
    isTexture = false;
    wearOnShow(matIndex, isTexture);
  }
  selectedBusIndex = index;
  selectedMaterialIndex = matIndex;
  selectedIsTexture = isTexture;
  buyed = profile().CheckBus(GameConfigs::Busses[index]);
  materialBuyed = profile().IsBusMaterialInInventory(index, isTexture, matIndex);
  if (buyed) {
    showPrice(PriceText, false, "");
    showPrice(paintpricetext, false, "");
    // Also true after currentBusIndex fell back to another bus, so the player can then select that
    // one.
    const bool other = index != profile().CurrentBus();
    show(SelectButton, other);
    show(PaintSelectbtn, other);
    show(BuyButton, false);
    show(PaintBuyBtn, false);
    show(SpecialCarText, false);
  } else {
    offerBus(index, true);
  }
}

void Marketing::LoadBus(int index, int matIndex, bool isTexture) {
  if (index < 0 || index >= kBusCount) return;
  // The old model goes first. If the new one cannot be made, `bus` stays empty, and the methods
  // that use it test for that.
  if (bus) world().destroy(*bus);
  bus = Ref<SceneObject>(engine().content().instantiate(GameConfigs::Busses[index]));
  if (bus) {
    wearOnShow(matIndex, isTexture);
    if (auto* body = bus->getComponentInChildren<RigidBody>(true)) {
      // Without these two, physics would pull the bus away from the platform between frames. The
      // constraints it already has are kept.
      body->setUseGravity(false);
      body->setConstraints(body->constraints() | RigidBody::FreezePosition);
    }
    // Places the new bus at once, not only at the next late frame.
    onLateFrame();
  }
  UpdateUI(std::string(GameConfigs::Busses[index]));
}

void Marketing::wearOnShow(int matIndex, bool isTexture) {
  if (!bus) return;
  if (auto* loader = bus->getComponent<MaterialLoader>()) {
    loader->isTexture = isTexture;
    // LoadMaterial takes no arguments, so both fields must be set before it is called.
    loader->currentMaterialIndex = matIndex;
    loader->LoadMaterial();
  }
}

// Only the bars named by a bus: a group's own children (its caption) stay.
void Marketing::UpdateUI(const std::string& vehicleName) {
  for (const Ref<SceneObject>* group : {&speedBars, &accBars, &controlBars}) {
    if (!*group) continue;
    SceneObject& g = **group;
    for (size_t i = 0; i < g.childCount(); ++i)
      if (GameConfigs::GetBusID(g.child(i).name()) >= 0)
        g.child(i).setActive(g.child(i).name() == vehicleName);
  }
}

// Does not set `selectedBusIndex`: the caller must have done so, since Select records that field
// and not `index`.
void Marketing::ShowBus(int index) {
  if (index < 0 || index >= kBusCount) return;
  LoadBus(index, 0, false);
  selectedIsTexture = false;
  selectedMaterialIndex = 0;
  buyed = profile().CheckBus(GameConfigs::Busses[index]);
  // Paint 0 counts as owned, which lets Select record it and makes Buy stop before charging for a
  // finish.
  materialBuyed = true;
  show(SpecialCarText, false);
  // No finish is on offer until one is picked.
  show(PaintBuyBtn, false);
  showPrice(paintpricetext, false, "");
  if (buyed) {
    showPrice(PriceText, false, "");
    show(SelectButton, index != profile().CurrentBus());
    show(SelectBus, true);
    show(BuyButton, false);
    // Stepping onto an owned bus thus makes it the current one, in its first paint.
    Select();
  } else {
    offerBus(index, false);
    show(SelectBus, false);
  }
}

// Stops at the last bus and does not wrap round: with five buses, index 4 stays where it is.
// BackBus does the same at 0.
void Marketing::NextBus() {
  if (selectedBusIndex >= kBusCount - 1) return;
  ShowBus(++selectedBusIndex);
  HideMaterialPanel();
  Select();
}

void Marketing::BackBus() {
  if (selectedBusIndex <= 0) return;
  ShowBus(--selectedBusIndex);
  HideMaterialPanel();
  Select();
}

// Writes bus and finish together, and only when both are owned, so a mere preview never becomes
// the saved choice.
void Marketing::Select() {
  if (!buyed || !materialBuyed) return;
  Database& p = profile();
  p.CurrentBus(selectedBusIndex);
  p.CurrentBusMaterialIndex(selectedMaterialIndex);
  p.CurrentBusMaterialIsTexture(selectedIsTexture);
  show(SelectButton, false);
  show(PaintSelectbtn, false);
}

// Sells the bus if it is not owned yet, otherwise the finish on offer. The bus branch always
// returns, so one call never charges for both.
void Marketing::Buy() {
  Database& p = profile();
  if (!buyed) {
    // A bus that failed to load does not count as special, hence the separate test for it.
    if (!bus || showingSpecialBus()) {
      log::warning("Marketing: \"" + std::string(GameConfigs::Busses[selectedBusIndex]) +
                   "\" is not for sale");
      return;
    }
    const int cost = GameConfigs::BusPrices[selectedBusIndex];
    // Having exactly the price is enough: 500 gold buys a bus for 500 and leaves 0.
    if (cost > p.Gold()) {
      shortOf(cost);
      return;
    }
    p.AddGold(-cost);
    p.addBus(GameConfigs::Busses[selectedBusIndex]);
    UpdateGoldText();
    // Reads the ownership again, which sets `buyed`; without that, Select would refuse the new
    // bus.
    ShowBus(selectedBusIndex);
    Select();
    return;
  }
  if (materialBuyed) return;  // nothing on offer
  if (!finishExists(selectedIsTexture, selectedMaterialIndex)) return;
  const int cost = finishPrice(selectedBusIndex, selectedIsTexture);
  if (cost > p.Gold()) {
    shortOf(cost);
    return;
  }
  // Both writes land in the same frame's commit, so the gold is never taken without the record.
  p.AddGold(-cost);
  p.BuyBusMaterial(selectedBusIndex, selectedIsTexture, selectedMaterialIndex);
  UpdateGoldText();
  ShowMaterial(selectedBusIndex, selectedMaterialIndex, selectedIsTexture);
  Select();
}

// The bus on show's lists of finishes; a bus without a material loader has its authored look
// alone, paint 0.
bool Marketing::finishExists(bool isTexture, int index) const {
  const MaterialLoader* loader = bus ? bus->getComponent<MaterialLoader>() : nullptr;
  const int count = loader ? static_cast<int>((isTexture ? loader->textures : loader->colors).size())
                           : (isTexture ? 0 : 1);
  // With three colours, index 2 passes and 3 does not; a negative index from the profile fails as
  // well.
  return index >= 0 && index < count;
}

// Drops a preview that was not bought by loading again what the profile holds.
void Marketing::Back() {
  LoadCurrentBus();
  HideMaterialPanel();
}

void Marketing::BacktoGarage() { LoadCurrentBus(); }

void Marketing::shortOf(int cost) {
  // The label gives the full price and not the gap: with 300 gold and a price of 500 it reads
  // "500$".
  if (NotEnoughGoldPrice) NotEnoughGoldPrice->text = gold(cost);
  show(NotEnoghtGoldPannel, true);
}

void Marketing::UpdateGoldText() {
  const std::string shown = gold(profile().Gold());
  for (const Ref<Text>* label : {&GoldText, &GarageTextGold, &GPaintTextGold, &StoreGoldText,
                                 &LvlslctnText, &FreeGoldText, &NotenoughGoldtext})
    if (*label) (*label)->text = shown;
}

void Marketing::RewardVideo() {
  if (AdRequests* ads = AdRequests::instance())
    ads->RewardVideo("2000$");
  else
    log::warning("Marketing: no ad layer, so no \"2000$\" video");
}

void Marketing::playad() {
  // Without an ad layer this does nothing and, unlike RewardVideo, logs nothing.
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
}

void Marketing::RateUs() {
  engine().service<Application>().openAddress(storePagePrefix +
                                              std::string(Application::identifier()));
}

void Marketing::MoreGames() { engine().service<Application>().openAddress(moreGamesAddress); }

}  // namespace citybus
