/*
 * Lists a live click sound with the `Interface`, whose `press` calls `play` on the last one
 * listed.
 */
#include "platform/click_sound.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace citybus {

void ClickSound::play() {
  if (auto* source = getComponent<AudioSource>()) source->play();
  else log::warning("ClickSound on \"" + object().name() + "\" has no audio source beside it");
}

void ClickSound::onEnable() { engine().service<Interface>().addClickSound(*this); }
// Off the list, a disabled sound is no longer picked by a press.
void ClickSound::onDisable() { engine().service<Interface>().removeClickSound(*this); }

}  // namespace citybus
