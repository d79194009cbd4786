/*
 * Toggles the main screen's panels through a list indexed by position, and copies the profile's
 * gold into a label on request or by polling.
 */
#include "menus/panel_controller.h"

#include <string>

#include "platform/log.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

void PanelController::onStart() {
  // options takes slot 0 even when unset, so about stays panel 1.
  list = {options};
  if (about) list.push_back(about);
}

void PanelController::onFrame() {
  if (waitforUpdateGoldText) UpdateGoldText();
}

void PanelController::Options() { Toogle(0); }

void PanelController::About() { Toogle(1); }

void PanelController::Toogle(int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) {
    log::warning("PanelController on \"" + object().name() + "\": there is no panel " +
                 std::to_string(index));
    return;
  }
  // Read before CloseAll, after which the panel would always count as hidden.
  bool wasShowing = list[index] && list[index]->activeSelf();
  CloseAll();
  if (!wasShowing && list[index]) list[index]->setActive(true);
}

void PanelController::CloseAll() {
  for (const Ref<SceneObject>& panel : list)
    if (panel) panel->setActive(false);
}

void PanelController::UpdateGoldText() {
  Text* label = GoldText ? GoldText->getComponent<Text>() : nullptr;
  if (!label) {
    log::warning("PanelController on \"" + object().name() + "\": GoldText carries no text");
    waitforUpdateGoldText = false;
    return;
  }
  std::string gold = std::to_string(Database::Instance().Gold());
  // Equal text leaves the flag set, so onFrame keeps polling; the first difference is written and
  // ends it. With the label at 100 and the gold going to 150, 150 is written once.
  if (label->text == gold) return;
  waitforUpdateGoldText = false;
  label->text = gold;
}

}  // namespace citybus
