/*
 * Looks up the car's components on the root at start, then raises the car script's braked flag
 * from key or button; it never clears the flag itself.
 */
#include "car_kit/toch_script.h"

#include "platform/engine.h"

namespace citybus {

void TochScript::onStart() {
  input_ = &engine().service<Input>();
  overlay_ = &engine().service<Overlay>();
  SceneObject& root = object().root();
  carScript = Ref<CarControleScript>(root.getComponent<CarControleScript>());
  nitro = Ref<CarControleNitro>(root.getComponent<CarControleNitro>());
}

void TochScript::onFrame() {
  if (carScript && input_->key("y")) carScript->braked = true;
}

void TochScript::onOverlay() {
  // The button is asked first, so it is submitted to the overlay even without a car script.
  if (overlay_->repeatButton(buttonBrake, "Brake") && carScript) carScript->braked = true;
}

}  // namespace citybus
