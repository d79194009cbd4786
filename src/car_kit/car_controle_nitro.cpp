#include "car_kit/car_controle_nitro.h"

#include <cmath>
#include <cstdio>

#include "platform/engine.h"

namespace citybus {

namespace {
// The exhausts' lens flares are their renderers.
void setFlare(const Ref<SceneObject>& exhaust, bool on) {
  if (!exhaust) return;
  for (Renderer* r : exhaust->getComponentsInChildren<Renderer>(true)) r->setEnabled(on);
}

// A whole number as the label shows it, and any other number with its fraction.
void format(std::string& out, const char* label, float value) {
  char buf[64];
  if (value == std::floor(value) && std::abs(value) < 1e9f)
    std::snprintf(buf, sizeof buf, "%s%d", label, static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%s%.2f", label, value);
  out.assign(buf);
}
}  // namespace

void CarControleNitro::onStart() {
  input_ = &engine().service<Input>();
  overlay_ = &engine().service<Overlay>();
  car_ = Ref<CarControleScript>(object().root().getComponent<CarControleScript>());
  flares(false);
}

void CarControleNitro::flares(bool on) {
  setFlare(particleEffectLeft, on);
  setFlare(particleEffectRight, on);
}

void CarControleNitro::onFrame() {
  Swipe();
  Nitro();
  if (car_) car_->maxTorque = currentTorque;
  carTorque = static_cast<int>(currentTorque);
  if (nitroVolume <= 0) {
    nitroVolume = 0;
    nitro = false;
    currentTorque = static_cast<float>(maxTorque);
    flares(false);
  }
  if (nitroVolume > static_cast<float>(maxNitrovolume)) nitroVolume = static_cast<float>(maxNitrovolume);
  // Held, the Z key boosts from the next frame. (Cleared as well while no finger touches, the
  // key could never boost a car driven from the keyboard.)
  nitro = input_->key("z");
}

void CarControleNitro::Swipe() {
  const auto& touches = input_->touches();
  if (touches.empty() || touches.front().phase != Touch::Phase::Ended) return;
  // Touches count down from the top of the screen; the swipe is judged with y up, so that a
  // touch ending above the reference point points up.
  float dx = initTouchPos.x - touches.front().x, dy = touches.front().y - initTouchPos.y;
  float length = std::sqrt(dx * dx + dy * dy);
  // A swipe that ends where it started has no direction.
  touchFacing = length > 0 ? Vec2{dx / length, dy / length} : Vec2{0, 0};
  if (touchFacing.y * -1 > 0.8f && length > 20) nitro = true;
}

void CarControleNitro::Nitro() {
  if (nitro) {
    currentTorque = static_cast<float>(maxNitroAccelaration);
    nitroVolume -= 1;
    flares(true);
  } else {
    currentTorque = static_cast<float>(maxTorque);
    nitroVolume += 1;
    flares(false);
  }
}

void CarControleNitro::onOverlay() {
  if (!overlay_) return;
  format(torqueText_, "Current torque : ", currentTorque);
  format(volumeText_, "Nitro Volume : ", nitroVolume);
  overlay_->label({100, 50, 300, 100}, torqueText_);
  overlay_->label({100, 80, 300, 100}, volumeText_);
}

}  // namespace citybus
