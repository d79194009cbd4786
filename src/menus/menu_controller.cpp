/*
 * Switches the menu scene between its screens along one path: CloseAll hides them, one camera flag
 * is raised, and ShowDelay has the engine call Show later. The index of the screen to reveal
 * travels in _index, which pending reveals share. onStart fills Menus before it opens the main
 * screen, because both CloseAll and Show work from that list, and applies the profile's settings
 * last.
 */
#include "menus/menu_controller.h"

#include "ads/ad_requests.h"
#include "menus/level_menu_controller.h"
#include "menus/sound_switch.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "profile/database.h"

namespace citybus {

namespace {
// Even the direct return goes through the delayed reveal, just 0.01 s long, so it keeps the same
// order of steps.
constexpr float kDirectReturn = 0.01f;
}  // namespace

void MenuController::onStart() {
  if (!menu) {
    SceneObject* camera = world().find("Main Camera");
    menu = camera ? camera->getComponent<Menu>() : nullptr;
    if (!menu) log::warning("MenuController: no Menu on a \"Main Camera\" object");
  }
  // The positions are the indices given to ShowDelay: 0 main, 1 garage, 2 missions. An unset
  // screen keeps its place as null, so the others do not shift, and Show warns about it.
  Menus = {mainMenu, garajMenu, levelMenu};
  // The listener's volume outlives the scene; the icons come fresh with it.
  showSoundIcons(engine().service<AudioListener>().volume() != 0);
  // The screens show on the game clock, which a stopped game may have handed on.
  engine().clock().setTimeScale(1);
  OpenMainMenu();
  SetDefaults();
}

void MenuController::OpenMainMenu() { showMainMenu(menuOpenTime); }
void MenuController::ReturnMainMenu() { showMainMenu(menuReturnTime); }
void MenuController::ReturnMainMenuDirectly() { showMainMenu(kDirectReturn); }

void MenuController::showMainMenu(float delay) {
  // CloseAll clears the three flags, so it has to run before the new one is set.
  CloseAll();
  if (menu) menu->IsMainMenuOpen(true);
  ShowDelay(0, delay);
}

void MenuController::OpenGarajMenu() {
  CloseAll();
  if (menu) menu->IsGarajOpen(true);
  ShowDelay(1, garajOpenTime);
}

void MenuController::OpenLevelMenu() {
  CloseAll();
  if (menu) menu->IsLevelMenuOpen(true);
  ShowDelay(2, levelOpenTime);
  // levelMenu is inactive here, since CloseAll has just hidden it, so CheckLevels is called on a
  // screen not yet revealed.
  LevelMenuController* levels = levelMenu ? levelMenu->getComponent<LevelMenuController>() : nullptr;
  if (levels)
    levels->CheckLevels();
  else
    log::warning("MenuController: levelMenu carries no LevelMenuController");
}

void MenuController::CloseAll() {
  for (const Ref<SceneObject>& screen : Menus)
    if (screen) screen->setActive(false);
  // Without a camera component the screens still switch.
  if (!menu) return;
  menu->IsLevelMenuOpen(false);
  menu->IsGarajOpen(false);
  menu->IsMainMenuOpen(false);
}

void MenuController::ShowDelay(int index, float time) {
  _index = index;
  engine().invoke(*this, "Show", time);
}

void MenuController::Show() {
  if (_index < 0 || _index >= static_cast<int>(Menus.size()) || !Menus[_index]) {
    log::warning("MenuController: there is no screen " + std::to_string(_index) + " to show");
    return;
  }
  Menus[_index]->setActive(true);
}

void MenuController::SetDefaults() {
  Database& profile = Database::Instance();
  if (!profile.Mute()) ToogleMute();
  SetQuality(profile.QualityLevel());
  if (profile.first()) {
    // The first-run screen's close button enables the canvas.
    profile.first(false);
    return;
  }
  if (auto* canvas = getComponent<Canvas>())
    canvas->setEnabled(true);
  else
    log::warning("MenuController on \"" + object().name() + "\": the object has no canvas");
}

void MenuController::showSoundIcons(bool soundOn) {
  if (ses) citybus::showSoundIcons(*ses, soundOn);
}

void MenuController::ToogleMute() {
  showSoundIcons(toggleSound(engine()));
}

void MenuController::SetQuality(int index) { Database::Instance().QualityLevel(index); }

void MenuController::Exit() { engine().service<Application>().quit(); }

void MenuController::PlayAd() {
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
}

}  // namespace citybus
