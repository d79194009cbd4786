#include "car_kit/skidding_script.h"

#include <cmath>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/scene_file.h"

namespace citybus {

void SkiddingScript::onStart() {
  wheel_ = Ref<WheelCollider>(getComponent<WheelCollider>());
  input_ = &engine().service<Input>();
  vertical_ = input_->axisHandle("Vertical");
  if (skidSmoke) skidSmoke->transform().setPosition(transform().position() - Vec3{0, smokeDepth, 0});
}

void SkiddingScript::onFrame() {
  if (!wheel_) return;
  float dt = clock().deltaTime();
  WheelHit hit;
  if (!wheel_->getGroundHit(hit)) {
    // In the air: no skid, and the strip ends here.
    skidding = 0;
    soundWait -= dt * soundEmition;
    return;
  }
  currentFrictionValue = std::abs(hit.sidewaysSlip);
  float rpm = wheel_->rpm();
  bool spinning = rpm > 10 && rpm < 300 && input_->axis(vertical_) > 0 && startSkid && hit.collider;
  bool skids = currentFrictionValue >= skidAt || spinning;
  if (soundWait <= 0 && skids) {
    if (!skidSound.empty()) playSound(hit.point);
    soundWait = 1;
  }
  soundWait -= dt * soundEmition;
  if (skids)
    SkidMesh(hit);
  else
    skidding = 0;
}

void SkiddingScript::onDestroy() {
  if (marks_) marks_->release();
  for (size_t i = 0; i < soundCount_; ++i)
    if (AudioSource* s = sounds_[i].get(); s && !s->object().isDestroyed())
      world().destroy(s->object());
}

void SkiddingScript::playSound(Vec3 point) {
  // A finished sound is taken first; a slot whose sound has gone (its template may end it
  // itself) or a free one gets a new sound; when all are playing, the oldest starts again.
  size_t pick = kMaxSounds, oldest = 0;
  for (size_t i = 0; i < soundCount_; ++i) {
    if (sounds_[i] && sounds_[i]->object().isDestroyed()) sounds_[i] = nullptr;
    const AudioSource* s = sounds_[i].get();
    if (!s || !s->isPlaying()) {
      pick = i;
      if (s) break;
    } else if (startOrder_[i] < startOrder_[oldest]) {
      oldest = i;
    }
  }
  if (pick == kMaxSounds) pick = soundCount_ < kMaxSounds ? soundCount_ : oldest;
  AudioSource* sound = sounds_[pick].get();
  if (sound) {
    sound->transform().setPosition(point);
    sound->transform().setRotation(Quat::identity());
    sound->play();
  } else {
    SceneObject* made = engine().content().instantiate(skidSound, point, Quat::identity());
    // A template with no audio source of its own is left to itself, as any instance is.
    sound = made ? made->getComponent<AudioSource>() : nullptr;
    if (!sound) return;
    if (!sound->isPlaying()) sound->play();
    sounds_[pick] = Ref<AudioSource>(sound);
    if (pick == soundCount_) ++soundCount_;
  }
  startOrder_[pick] = started_++;
}

void SkiddingScript::SkidMesh(const WheelHit& hit) {
  if (!marks_) marks_ = Ref<SkidMarks>(&SkidMarks::make(world(), skidMaterial.get()));
  const Quat r = transform().rotation();
  const Vec3 left = hit.point + r * Vec3{-markWidth, 0.01f, 0};
  const Vec3 right = hit.point + r * Vec3{markWidth, 0.01f, 0};
  // A strip's first piece has no length: its trailing corners are its leading ones.
  const bool first = skidding == 0;
  const Vec3 corners[4] = {first ? right : lastPos[1], first ? left : lastPos[0], left, right};
  skidding = 1;
  lastPos[0] = left;
  lastPos[1] = right;
  // A piece without length has no face to take a normal from: it lies on the ground it was
  // laid on.
  marks_->lay(corners, hit.normal);
}

}  // namespace citybus
