#pragma once
// The nitro boost of the kit's player car, on its root: a swipe that ends upward of
// `initTouchPos` boosts the car's torque for that frame, and the Z key for as long as it is held,
// while the reserve lasts. The reserve falls by 1 a frame while boosting and
// refills by 1 a frame otherwise, up to its cap. The exhausts' lens flares burn while boosting;
// the torque and the reserve are shown in the overlay.

#include <vector>

#include "car_kit/car_controle_script.h"
#include "platform/input.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class CarControleNitro : public Component {
 public:
  bool thisPC = false;  // kept for the scenes; the boost works the same on both
  int maxNitroAccelaration = 50;
  int maxTorque = 20;
  float nitroVolume = 80;
  int maxNitrovolume = 100;
  Ref<SceneObject> particleEffectLeft;
  Ref<SceneObject> particleEffectRight;
  Vec2 initTouchPos;  // screen pixels: the swipe's reference point

  // Run-time state, never read from a scene file.
  bool nitro = false;
  float currentTorque = 0;
  int carTorque = 0;
  Vec2 touchFacing;  // from the swipe's end to its reference point, y up

  void onStart() override;
  void onFrame() override;
  void onOverlay() override;

  void Swipe();
  void Nitro();

  static void describe(TypeBuilder<CarControleNitro>& t) {
    t.name("CarControleNitro");
    t.field("thisPC", &CarControleNitro::thisPC);
    t.field("maxNitroAccelaration", &CarControleNitro::maxNitroAccelaration).within(-1e6, 1e6);
    t.field("maxTorque", &CarControleNitro::maxTorque).within(-1e6, 1e6);
    t.field("nitroVolume", &CarControleNitro::nitroVolume).within(0, 1e6);
    t.field("maxNitrovolume", &CarControleNitro::maxNitrovolume).within(0, 1e6);
    t.field("particleEffectLeft", &CarControleNitro::particleEffectLeft);
    t.field("particleEffectRight", &CarControleNitro::particleEffectRight);
    t.field("initTouchPos", &CarControleNitro::initTouchPos);
  }

 private:
  void flares(bool on);

  Input* input_ = nullptr;
  Overlay* overlay_ = nullptr;
  Ref<CarControleScript> car_;
  std::string torqueText_, volumeText_;  // kept, so that drawing does not allocate
};

}  // namespace citybus
