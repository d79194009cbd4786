/*
 * Keeps the mission and free-map buttons in step with the profile and carries a press on a map
 * through to opening or buying it. CheckLevels redraws the overlays from the profile, so it runs
 * after a purchase and before a mission page is shown. FreeMapClick stores the index that Buy
 * reads later. Pages and panels are switched through show, which also marks the tabs anew.
 */
#include "menus/level_menu_controller.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "catalogue/game_configs.h"
#include "menus/choice_mark.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

namespace {

// Calls `f` on each direct child of `button` named `name`.
template <class F>
void eachChildNamed(SceneObject& button, std::string_view name, F&& f) {
  for (size_t i = 0; i < button.childCount(); ++i)
    if (button.child(i).name() == name) f(button.child(i));
}

void setText(SceneObject& holder, const std::string& text) {
  if (auto* t = holder.getComponent<Text>())
    t->text = text;
  else
    log::warning("LevelMenuController: \"" + holder.name() + "\" carries no text");
}

// Gives the number of buttons that have a catalogue entry: 5 buttons for 3 entries give 3 and a
// warning, while 3 buttons for 5 entries give 3 silently.
template <class Buttons, class Table>
size_t usable(const Buttons& buttons, const Table& table, const char* field) {
  if (buttons.size() > table.size())
    log::warning(std::string("LevelMenuController: ") + field + " has " +
                 std::to_string(buttons.size()) + " buttons, the catalogue " +
                 std::to_string(table.size()) + "; the rest are left alone");
  return std::min(buttons.size(), table.size());
}

}  // namespace

void LevelMenuController::onStart() {
  markTabs();
  Database& profile = Database::Instance();
  bool bought = false;
  // The call stands left of the "||" so that it runs for every map; the other way round, the first
  // purchase would end the buying.
  for (std::string_view name : GameConfigs::FreeMaps) bought = profile.addFreeMap(name) || bought;
  if (!bought) return;
  // The gold labels and the buttons were up to date before this purchase.
  if (marketing) marketing->UpdateGoldText();
  CheckLevels();
}

void LevelMenuController::CheckLevels() {
  Database& profile = Database::Instance();
  size_t levels = usable(levelButtons, GameConfigs::Levels, "levelButtons");
  for (size_t i = 0; i < levels; ++i) {
    if (!levelButtons[i]) continue;
    bool open = profile.CheckLevel(GameConfigs::Levels[i]);
    // The picture is the lock, so it is active exactly when the mission is not open.
    eachChildNamed(*levelButtons[i], "Image", [&](SceneObject& lock) { lock.setActive(!open); });
  }
  size_t maps = usable(FreeMapButtons, GameConfigs::FreeMaps, "FreeMapButtons");
  for (size_t i = 0; i < maps; ++i) {
    if (!FreeMapButtons[i]) continue;
    std::string_view name = GameConfigs::FreeMaps[i];
    bool open = profile.CheckFreeMap(name);
    bool owned = profile.CheckHadFreeMap(name);
    SceneObject& button = *FreeMapButtons[i];
    // A closed map shows "open_level" and "kilit", a buyable one "fiyat" and "kilit", and an owned
    // one none of the three, even if it is not open.
    for (size_t c = 0; c < button.childCount(); ++c) {
      SceneObject& child = button.child(c);
      if (child.name() == "open_level") {
        child.setActive(!open && !owned);
      } else if (child.name() == "fiyat") {
        child.setActive(open && !owned);
        if (open && !owned) setText(child, std::to_string(GameConfigs::FreeMapPrices[i]));
      } else if (child.name() == "kilit") {
        child.setActive(!owned);
      }
    }
  }
}

// The tabs are marked after the change because markTabs reads the pages' active state; a null page
// changes nothing.
void LevelMenuController::show(const Ref<SceneObject>& page, bool on) {
  if (page) page->setActive(on);
  markTabs();
}

void LevelMenuController::markTabs() {
  // The order must match that of `tabs`, as entry i marks tab i. Tabs beyond these four are left
  // alone, and a null page leaves its tab plain.
  const Ref<SceneObject>* pages[] = {&missions, &missions2, &missions3, &freemode};
  for (size_t i = 0; i < tabs.size() && i < std::size(pages); ++i)
    markChoice(tabs[i], *pages[i] && (*pages[i])->activeSelf());
}

void LevelMenuController::ShowMissions() {
  CheckLevels();
  show(missions, true);
  show(missions2, false);
  show(missions3, false);
  show(freemode, false);
}

void LevelMenuController::ShowMissions2() {
  CheckLevels();
  show(missions, false);
  show(missions2, true);
  show(missions3, false);
}

void LevelMenuController::ShowMissions3() {
  CheckLevels();
  show(missions, false);
  show(missions2, false);
  show(missions3, true);
}

void LevelMenuController::ShowFreemode() {
  show(missions, false);
  show(missions2, false);
  show(missions3, false);
  show(freemode, true);
}

void LevelMenuController::FreeMapClick(int i) {
  if (i < 0 || i >= static_cast<int>(GameConfigs::FreeMaps.size())) {
    log::warning("LevelMenuController: there is no free map button " + std::to_string(i));
    return;
  }
  // Stored before the profile is asked, so a press on a closed or owned map is remembered too.
  last_freemap_click_index = i;
  std::string_view name = GameConfigs::FreeMaps[i];
  Database& profile = Database::Instance();
  log::info("LevelMenuController: free map button " + std::to_string(i) + " pressed");
  if (!profile.CheckFreeMap(name)) return;
  if (profile.CheckHadFreeMap(name)) {
    // Free maps are counted from 1 here, so button 0 opens map 1.
    if (levelEngine) levelEngine->OpenFreeMap(i + 1);
    return;
  }
  show(FreeMapBuyingScreen, true);
  if (FreeMapPriceText) setText(*FreeMapPriceText, std::to_string(GameConfigs::FreeMapPrices[i]));
}

void LevelMenuController::Buy() {
  // The index is also a field of the scene description, so it may not come from FreeMapClick and
  // its range is checked again.
  int i = last_freemap_click_index;
  if (i < 0 || i >= static_cast<int>(GameConfigs::FreeMaps.size())) {
    log::warning("LevelMenuController: there is no free map " + std::to_string(i) + " to buy");
    return;
  }
  Database& profile = Database::Instance();
  // Asked before buying, so that a shortage gets its own panel. Gold equal to the price is enough:
  // 500 against 500 passes.
  if (profile.Gold() < GameConfigs::FreeMapPrices[i]) {
    if (NotEnoughGoldPrice)
      NotEnoughGoldPrice->text = Marketing::gold(GameConfigs::FreeMapPrices[i]);
    show(NotEnoughGoldPanel, true);
    if (marketing) marketing->UpdateGoldText();
    return;
  }
  // When the profile refuses the purchase, the labels and buttons stay as they are and the buying
  // screen stays open.
  if (!profile.addFreeMap(GameConfigs::FreeMaps[i])) return;
  if (marketing) marketing->UpdateGoldText();
  CheckLevels();
  CloseFreeMapBuyingScreen();
}

void LevelMenuController::CloseFreeMapBuyingScreen() {
  show(FreeMapBuyingScreen, false);
}

}  // namespace citybus
