#pragma once
// The options panel: four tab pages (graphics, languages, general, driving), one showing at a
// time with its tab marked, the quality buttons and the language buttons with the current
// choice marked, and the sound button. As the pause panel of a city it pauses
// and resumes the game: with `IfOptions` set it owns the time scale, setting it every frame
// while it is live (0 while `Stop`, else 1). So a city keeps it on its pause panel, inactive
// until paused, or it would start the clock again under a win or lose panel.
// The language buttons bind `SetLang` of the scene's Dil, which stores the choice itself.

#include <vector>

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class OptionsMenuController : public Component {
 public:
  Ref<SceneObject> graphics;
  Ref<SceneObject> languages;
  Ref<SceneObject> general;
  Ref<SceneObject> driving;
  Ref<SceneObject> ses;  // required; the sound button; its children are its icons, one named "open"
  // The tab buttons of graphics, languages, general and driving, in that order.
  std::vector<Ref<SceneObject>> tabs;
  // The quality buttons and the level each sets.
  std::vector<Ref<SceneObject>> qualityButtons;
  std::vector<int> qualityLevels;
  // The language buttons, button i for language i.
  std::vector<Ref<SceneObject>> languageButtons;
  bool Stop = false;
  bool IfOptions = false;

  // Each shows its page alone and marks its tab.
  void OpenGraphics();
  void OpenLanguages();
  void OpenGeneral();
  void OpenDriving();
  void SetQuality(int index);
  // Marks the tab of the page showing, the quality in force and the language in the profile;
  // the language buttons call it after switching.
  void ShowChoices();
  // Sound off when it was on, on when it was off, with the matching icon of `ses`.
  void ToogleMute();
  // Asks the ad layer for an interstitial, when there is one, and stops the game from the next
  // frame.
  void Pause();
  void Resume();

  void onEnable() override;
  void onFrame() override;

  static void describe(TypeBuilder<OptionsMenuController>& t) {
    t.name("OptionsMenuController");
    t.field("graphics", &OptionsMenuController::graphics);
    t.field("languages", &OptionsMenuController::languages);
    t.field("general", &OptionsMenuController::general);
    t.field("driving", &OptionsMenuController::driving);
    t.field("ses", &OptionsMenuController::ses).required();
    t.field("tabs", &OptionsMenuController::tabs);
    t.field("qualityButtons", &OptionsMenuController::qualityButtons);
    t.field("qualityLevels", &OptionsMenuController::qualityLevels);
    t.field("languageButtons", &OptionsMenuController::languageButtons);
    t.field("Stop", &OptionsMenuController::Stop);
    t.field("IfOptions", &OptionsMenuController::IfOptions);
    t.op("OpenGraphics", &OptionsMenuController::OpenGraphics);
    t.op("OpenLanguages", &OptionsMenuController::OpenLanguages);
    t.op("OpenGeneral", &OptionsMenuController::OpenGeneral);
    t.op("OpenDriving", &OptionsMenuController::OpenDriving);
    t.op("SetQuality", &OptionsMenuController::SetQuality);
    t.op("ShowChoices", &OptionsMenuController::ShowChoices);
    t.op("ToogleMute", &OptionsMenuController::ToogleMute);
    t.op("Pause", &OptionsMenuController::Pause);
    t.op("Resume", &OptionsMenuController::Resume);
  }

 private:
  void openPage(int page);
};

}  // namespace citybus
