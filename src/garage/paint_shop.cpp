// The paint and texture side of the garage controller: the panel, the finishes on offer, and
// the development keys.

#include <algorithm>
#include <cmath>
#include <string>

#include "catalogue/game_configs.h"
#include "garage/marketing.h"
#include "mission/material_loader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store.h"
#include "profile/database.h"

namespace citybus {

int Marketing::finishPrice(int busIndex, bool isTexture) {
  const double rate = isTexture ? GameConfigs::texturePriceRate : GameConfigs::colorPriceRate;
  // Rounded to whole gold: the rates are not exact in binary, and the label, the comparison
  // with the gold and the charge all use this one number.
  return static_cast<int>(std::lround(GameConfigs::BusPrices[busIndex] * rate));
}

void Marketing::ShowMaterialPanel(const std::string& name) {
  show(speedBars, false);
  show(accBars, false);
  show(controlBars, false);
  show(MaterialPanel, true);
  if (!MaterialPanel || selectedBusIndex < 0 ||
      selectedBusIndex >= static_cast<int>(GameConfigs::Busses.size()))
    return;
  const std::string_view busId = GameConfigs::Busses[selectedBusIndex];
  SceneObject& panel = *MaterialPanel;
  // Only the children named by a bus: the panel's own controls (price, buy, close) stay.
  for (size_t i = 0; i < panel.childCount(); ++i) {
    SceneObject& forBus = panel.child(i);
    if (GameConfigs::GetBusID(forBus.name()) < 0) continue;
    const bool shown = forBus.name() == busId;
    forBus.setActive(shown);
    if (!shown) continue;
    for (size_t g = 0; g < forBus.childCount(); ++g)
      forBus.child(g).setActive(forBus.child(g).name() == name);
  }
}

void Marketing::HideMaterialPanel() {
  show(speedBars, true);
  show(accBars, true);
  show(controlBars, true);
  show(MaterialPanel, false);
}

void Marketing::SelectColor(int index) { ShowMaterial(selectedBusIndex, index, false); }

void Marketing::SelectTexture(int index) { ShowMaterial(selectedBusIndex, index, true); }

void Marketing::ShowMaterial(int index, int matIndex, bool isTexture) {
  if (index < 0 || index >= static_cast<int>(GameConfigs::Busses.size())) return;
  Database& p = profile();
  // A bus that is not owned keeps its own price and buy button: its finishes are not sold.
  if (!p.CheckBus(GameConfigs::Busses[index])) return;
  // A button naming a finish the bus does not have must not sell it.
  if (!finishExists(isTexture, matIndex)) {
    log::warning("Marketing: \"" + std::string(GameConfigs::Busses[index]) + "\" has no " +
                 (isTexture ? "texture " : "colour ") + std::to_string(matIndex));
    return;
  }
  selectedBusIndex = index;
  selectedMaterialIndex = matIndex;
  selectedIsTexture = isTexture;
  wearOnShow(matIndex, isTexture);
  if (!p.IsBusMaterialInInventory(index, isTexture, matIndex)) {
    price = finishPrice(index, isTexture);
    const std::string shown = gold(price);
    showPrice(PriceText, true, shown);
    showPrice(paintpricetext, true, shown);
    materialBuyed = false;
    show(SelectButton, false);
    show(PaintSelectbtn, false);
    show(BuyButton, true);
    show(PaintBuyBtn, true);
  } else {
    materialBuyed = true;
    show(SelectButton, true);
    show(PaintSelectbtn, true);
    show(BuyButton, false);
    engine().service<KeyValueStore>().setInt("BusNum" + std::to_string(index), matIndex);
    show(PaintBuyBtn, false);
    showPrice(PriceText, false, "");
    showPrice(paintpricetext, false, "");
  }
}

void Marketing::onFrame() {
  if (!input_) return;
  if (input_->buttonDown(keyNext_)) stepDevelopmentFinish(1, false);
  if (input_->buttonDown(keyPrevious_)) stepDevelopmentFinish(-1, false);
  if (input_->buttonDown(keyKind_)) stepDevelopmentFinish(0, true);
}

// Kept within the lists of the bus on show, so that a key held down never asks for a finish
// that is not there.
void Marketing::stepDevelopmentFinish(int step, bool flipKind) {
  if (flipKind) developmentTexture_ = !developmentTexture_;
  developmentIndex_ += step;
  const MaterialLoader* loader = bus ? bus->getComponent<MaterialLoader>() : nullptr;
  const int count = loader ? static_cast<int>((developmentTexture_ ? loader->textures
                                                                    : loader->colors).size())
                           : 0;
  developmentIndex_ = std::clamp(developmentIndex_, 0, std::max(count - 1, 0));
  LoadBus(selectedBusIndex, developmentIndex_, developmentTexture_);
}

}  // namespace citybus
