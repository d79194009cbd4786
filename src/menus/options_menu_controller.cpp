#include "menus/options_menu_controller.h"

#include "ads/ad_requests.h"
#include "menus/sound_switch.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "profile/database.h"

namespace citybus {

namespace {
void show(const Ref<SceneObject>& page, bool on) {
  if (page) page->setActive(on);
}
}  // namespace

void OptionsMenuController::OpenGraphics() {
  show(graphics, true);
  show(languages, false);
}

void OptionsMenuController::OpenLanguages() {
  show(graphics, false);
  show(languages, true);
}

void OptionsMenuController::OpenGeneral() {
  show(driving, false);
  show(general, true);
}

void OptionsMenuController::OpenDriving() {
  show(driving, true);
  show(general, false);
}

void OptionsMenuController::SetQuality(int index) { Database::Instance().QualityLevel(index); }

void OptionsMenuController::ToogleMute() {
  bool soundOn = toggleSound(engine());
  if (!ses) {
    log::warning("OptionsMenuController on \"" + object().name() + "\": ses is not set");
    return;
  }
  showSoundIcons(*ses, soundOn);
}

void OptionsMenuController::Pause() {
  if (AdRequests* ads = AdRequests::instance()) ads->NetA_NetB();
  Stop = true;
}

void OptionsMenuController::Resume() {
  Stop = false;
  engine().clock().setTimeScale(1);
}

void OptionsMenuController::onFrame() {
  if (IfOptions) engine().clock().setTimeScale(Stop ? 0 : 1);
}

void OptionsMenuController::describe(TypeBuilder<OptionsMenuController>& t) {
  t.name("OptionsMenuController");
  t.field("graphics", &OptionsMenuController::graphics);
  t.field("languages", &OptionsMenuController::languages);
  t.field("general", &OptionsMenuController::general);
  t.field("driving", &OptionsMenuController::driving);
  t.field("ses", &OptionsMenuController::ses);
  t.field("Stop", &OptionsMenuController::Stop);
  t.field("IfOptions", &OptionsMenuController::IfOptions);
  t.op("OpenGraphics", &OptionsMenuController::OpenGraphics);
  t.op("OpenLanguages", &OptionsMenuController::OpenLanguages);
  t.op("OpenGeneral", &OptionsMenuController::OpenGeneral);
  t.op("OpenDriving", &OptionsMenuController::OpenDriving);
  t.op("SetQuality", &OptionsMenuController::SetQuality);
  t.op("ToogleMute", &OptionsMenuController::ToogleMute);
  t.op("Pause", &OptionsMenuController::Pause);
  t.op("Resume", &OptionsMenuController::Resume);
}

}  // namespace citybus
