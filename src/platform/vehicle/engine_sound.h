#pragma once
// The hum of a car's engine: an audio source whose pitch follows the engine speed of the
// nearest vehicle controller on or above its object, from `idlePitch` at idle to `topPitch`
// at the engine's top speed. The source plays while the controller is live.

#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/vehicle.h"

namespace citybus {

class EngineSound : public Behaviour {
 public:
  float idlePitch = 0.6f;
  float topPitch = 1.8f;

  void onStart() override;
  void onFrame() override;

  static void describe(TypeBuilder<EngineSound>& t) {
    t.name("EngineSound");
    t.field("idlePitch", &EngineSound::idlePitch);
    t.field("topPitch", &EngineSound::topPitch);
  }

 private:
  // Run-time state, never read from a scene file.
  Ref<VehicleController> car_;
  Ref<AudioSource> source_;
};

}  // namespace citybus
