#include "platform/engine_sound.h"

#include <algorithm>

namespace citybus {

// Found once: the source beside this component, the car above it.
void EngineSound::onStart() {
  source_ = Ref<AudioSource>(getComponent<AudioSource>());
  car_ = Ref<VehicleController>(object().getComponentInParent<VehicleController>(true));
}

// The engine runs while its car's controller is switched on: a bus on show in the garage or
// waiting for its route is silent.
void EngineSound::onFrame() {
  if (!source_ || !car_) return;
  const VehicleController& car = *car_;
  if (car.isLive() != source_->isPlaying()) {
    if (car.isLive()) source_->play();
    else source_->stop();
  }
  float span = std::max(car.maxRpm - car.idleRpm, 1.0f);
  float t = std::clamp((car.engineRpm() - car.idleRpm) / span, 0.0f, 1.0f);
  source_->pitch = idlePitch + (topPitch - idlePitch) * t;
}

}  // namespace citybus
