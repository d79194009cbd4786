#pragma once
// The menu scene's screens: the main screen, the garage and the mission menu, one shown at a
// time. A switch hides all three at once, sets the camera's flag for the chosen one (its
// animator moves the camera there) and reveals the screen after a delay. At start it also
// applies the player's sound and quality and, after the first run, enables its canvas.

#include <vector>

#include "menus/menu.h"
#include "platform/scene.h"

namespace citybus {

class MenuController : public Component {
 public:
  // The camera's component; when not set, the one on "Main Camera".
  Ref<Menu> menu;
  Ref<SceneObject> mainMenu;
  Ref<SceneObject> garajMenu;
  Ref<SceneObject> levelMenu;
  float menuOpenTime = 0;
  float menuReturnTime = 0;
  float garajOpenTime = 0;
  float levelOpenTime = 0;
  // The sound button; its direct child "open" is the sound-on icon, the others sound-off.
  Ref<SceneObject> ses;  // required

  // Run-time state, never read from a scene file.
  // Built at start: the main screen, the garage, the mission menu.
  std::vector<Ref<SceneObject>> Menus;
  // The screen the next delayed reveal shows, read when the reveal fires: of two quick
  // switches, both reveals show the second screen.
  int _index = 0;

  void onStart() override;

  void OpenMainMenu();
  void ReturnMainMenu();
  void ReturnMainMenuDirectly();
  void OpenGarajMenu();
  // Also brings the mission buttons up to date while the camera moves.
  void OpenLevelMenu();
  void CloseAll();
  void ShowDelay(int index, float time);
  void Show();
  void SetDefaults();
  // Sound off (listener volume exactly 0) turns on, anything else turns off; the icons follow.
  void ToogleMute();
  void SetQuality(int index);
  // Asks the application to quit.
  void Exit();
  void PlayAd();

  static void describe(TypeBuilder<MenuController>& t) {
    t.name("MenuController");
    t.field("menu", &MenuController::menu);
    t.field("mainMenu", &MenuController::mainMenu);
    t.field("garajMenu", &MenuController::garajMenu);
    t.field("levelMenu", &MenuController::levelMenu);
    t.field("menuOpenTime", &MenuController::menuOpenTime);
    t.field("menuReturnTime", &MenuController::menuReturnTime);
    t.field("garajOpenTime", &MenuController::garajOpenTime);
    t.field("levelOpenTime", &MenuController::levelOpenTime);
    t.field("ses", &MenuController::ses).required();
    t.op("OpenMainMenu", &MenuController::OpenMainMenu);
    t.op("ReturnMainMenu", &MenuController::ReturnMainMenu);
    t.op("ReturnMainMenuDirectly", &MenuController::ReturnMainMenuDirectly);
    t.op("OpenGarajMenu", &MenuController::OpenGarajMenu);
    t.op("OpenLevelMenu", &MenuController::OpenLevelMenu);
    t.op("CloseAll", &MenuController::CloseAll);
    t.op("Show", &MenuController::Show);
    t.op("SetDefaults", &MenuController::SetDefaults);
    t.op("ToogleMute", &MenuController::ToogleMute);
    t.op("SetQuality", &MenuController::SetQuality);
    t.op("Exit", &MenuController::Exit);
    t.op("PlayAd", &MenuController::PlayAd);
  }

 private:
  // The main screen comes back after `delay`, however the player left it.
  void showMainMenu(float delay);
  void showSoundIcons(bool soundOn);
};

}  // namespace citybus
