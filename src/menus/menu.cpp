/*
 * Maps three screen flags onto boolean parameters of the camera's animator through one private
 * getter and setter pair, so a missing animator reads as false and swallows writes.
 */
#include "menus/menu.h"

#include "platform/log.h"
#include "platform/ui.h"

namespace citybus {

void Menu::onCreate() {
  animator = getComponent<Animator>();
  if (!animator) log::warning("Menu on \"" + object().name() + "\": the object has no animator");
  if (auto* rect = getComponent<RectLayout>()) {
    rect->offsetMin = {0, 0};
    rect->offsetMax = {0, 0};
  }
}

bool Menu::flag(const char* parameter) const { return animator && animator->getBool(parameter); }

// Changes one flag and leaves the other two alone, so a caller that switches screens clears the
// old flag itself.
void Menu::flag(const char* parameter, bool value) {
  if (animator) animator->setBool(parameter, value);
}

bool Menu::IsMainMenuOpen() const { return flag("IsMainMenuOpen"); }
void Menu::IsMainMenuOpen(bool value) { flag("IsMainMenuOpen", value); }
bool Menu::IsGarajOpen() const { return flag("IsGarajOpen"); }
void Menu::IsGarajOpen(bool value) { flag("IsGarajOpen", value); }
bool Menu::IsLevelMenuOpen() const { return flag("IsLevelOpen"); }
void Menu::IsLevelMenuOpen(bool value) { flag("IsLevelOpen", value); }

}  // namespace citybus
