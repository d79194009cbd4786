/*
 * Shows one of four settings pages and marks the current choices without caching a selection:
 * ShowChoices reads the tab from the pages' own active flags, and the quality and language from
 * the profile. It therefore has to run after a page or the quality changes, and again when the
 * panel is enabled. Pause and Resume set Stop, which onFrame turns into the time scale while
 * IfOptions is set.
 */
#include "menus/options_menu_controller.h"

#include "ads/ad_requests.h"
#include "menus/choice_mark.h"
#include "menus/sound_switch.h"
#include "platform/engine.h"
#include "profile/database.h"

namespace citybus {

void OptionsMenuController::openPage(int page) {
  const Ref<SceneObject>* pages[] = {&graphics, &languages, &general, &driving};
  for (int i = 0; i < 4; ++i)
    if (*pages[i]) (*pages[i])->setActive(i == page);
  ShowChoices();
}

void OptionsMenuController::OpenGraphics() { openPage(0); }
void OptionsMenuController::OpenLanguages() { openPage(1); }
void OptionsMenuController::OpenGeneral() { openPage(2); }
void OptionsMenuController::OpenDriving() { openPage(3); }

void OptionsMenuController::SetQuality(int index) {
  Database::Instance().QualityLevel(index);
  ShowChoices();
}

void OptionsMenuController::ShowChoices() {
  const Ref<SceneObject>* pages[] = {&graphics, &languages, &general, &driving};
  for (size_t i = 0; i < tabs.size() && i < 4; ++i)
    markChoice(tabs[i], *pages[i] && (*pages[i])->activeSelf());
  Database& profile = Database::Instance();
  const int quality = profile.QualityLevel();
  // A button with no matching entry in qualityLevels stays unmarked. With levels {0, 2, 5} and
  // quality 2, the second button is marked.
  for (size_t i = 0; i < qualityButtons.size(); ++i)
    markChoice(qualityButtons[i], i < qualityLevels.size() && qualityLevels[i] == quality);
  const int lang = profile.Lang();
  for (size_t i = 0; i < languageButtons.size(); ++i)
    markChoice(languageButtons[i], static_cast<int>(i) == lang);
}

void OptionsMenuController::onEnable() { ShowChoices(); }

void OptionsMenuController::ToogleMute() {
  bool soundOn = toggleSound(engine());
  if (ses) showSoundIcons(*ses, soundOn);
}

void OptionsMenuController::Pause() {
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
  Stop = true;
}

void OptionsMenuController::Resume() {
  Stop = false;
  // Set here at once, because onFrame cannot do it if the same press hides the panel: the scale
  // would stay at 0.
  engine().clock().setTimeScale(1);
}

void OptionsMenuController::onFrame() {
  if (IfOptions) engine().clock().setTimeScale(Stop ? 0 : 1);
}

}  // namespace citybus
