#pragma once
// The brake of the kit's player car besides the "Jump" button: the Y key, and a "Brake" button
// in the overlay that brakes while it is held.

#include "car_kit/car_controle_nitro.h"
#include "car_kit/car_controle_script.h"
#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class TochScript : public Component {
 public:
  ScreenRect buttonBrake;
  ScreenRect buttonNitro;  // kept for the scenes; the boost is swiped

  // Run-time state, never read from a scene file.
  Ref<CarControleScript> carScript;  // on the root, taken at start
  Ref<CarControleNitro> nitro;       // on the root, taken at start

  void onStart() override;
  void onFrame() override;
  void onOverlay() override;

  static void describe(TypeBuilder<TochScript>& t) {
    t.name("TochScript");
    t.field("buttonBrake", &TochScript::buttonBrake);
    t.field("buttonNitro", &TochScript::buttonNitro);
  }

 private:
  Input* input_ = nullptr;
  Overlay* overlay_ = nullptr;
};

}  // namespace citybus
