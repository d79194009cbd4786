#pragma once
// The sound a press on a button or toggle makes: a scene carries one, beside the audio source
// it plays. The interface plays the one that went live last whenever a press lands on an
// element with a button or a toggle, interactable or not, as a player hears every press answered.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class ClickSound : public Behaviour {
 public:
  // Plays its object's audio source from the beginning; a warning when there is none.
  void play();

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<ClickSound>& t) { t.name("ClickSound"); }
};

}  // namespace citybus
