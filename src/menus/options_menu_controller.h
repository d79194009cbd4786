#pragma once
// The options panel: two independent pairs of tab pages (graphics and languages; general and
// driving), the quality buttons and the sound button. As the pause panel of a city it pauses
// and resumes the game: with `IfOptions` set it owns the time scale, setting it every frame
// while it is live (0 while `Stop`, else 1). So a city keeps it on its pause panel, inactive
// until paused, or it would start the clock again under a win or lose panel.
// The language buttons bind `SetLang` of the scene's Dil, which stores the choice itself.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class OptionsMenuController : public Component {
 public:
  Ref<SceneObject> graphics;
  Ref<SceneObject> languages;
  Ref<SceneObject> general;
  Ref<SceneObject> driving;
  Ref<SceneObject> ses;  // the sound button; its children are its icons, one named "open"
  bool Stop = false;
  bool IfOptions = false;

  void OpenGraphics();
  void OpenLanguages();
  void OpenGeneral();
  void OpenDriving();
  void SetQuality(int index);
  // Sound off when it was on, on when it was off, with the matching icon of `ses`.
  void ToogleMute();
  // Asks the ad layer for an interstitial, when there is one, and stops the game from the next
  // frame.
  void Pause();
  void Resume();

  void onFrame() override;

  static void describe(TypeBuilder<OptionsMenuController>& t);
};

}  // namespace citybus
