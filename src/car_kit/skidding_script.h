#pragma once
// Skid marks and the skid sound of one wheel of the kit's cars, on the wheel collider's object.
// While the wheel slides sideways by `skidAt` or more (or, with `startSkid`, spins under the
// throttle), every frame lays one piece of a strip of marks on the ground under it, each piece
// joined to the last, and a skid sound plays at the contact point at most `soundEmition` times
// a second. The pieces go into the wheel's SkidMarks, made with its first piece, and each goes
// after 7 s. A wheel in the air neither skids nor ends up using its last contact again.
//
// The sounds are built from the `skidSound` template only until the wheel has enough of them:
// a sound whose audio source has finished playing is moved to the next contact point and
// played again. The sounds end with the wheel's script.

#include <array>
#include <span>
#include <string>

#include "car_kit/skid_marks.h"

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class SkiddingScript : public Component {
 public:
  float skidAt = 1.5f;
  float soundEmition = 15;
  std::string skidSound;  // template of the sound played at the contact point
  Ref<SceneObject> skidSmoke;
  float smokeDepth = 0.4f;
  float markWidth = 0.2f;
  bool startSkid = false;
  Ref<Material> skidMaterial;

  // Run-time state, never read from a scene file.
  float currentFrictionValue = 0;
  float soundWait = 0;
  int skidding = 0;
  Vec3 lastPos[2];

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;
  // Lays one piece of the strip at the ground contact `hit`.
  void SkidMesh(const WheelHit& hit);
  // The marks this wheel has left, or null before its first piece.
  SkidMarks* marks() const { return marks_.get(); }

  // The most sounds a wheel keeps; should all be playing still, the one started longest ago
  // starts again (a template whose sound never ends cannot pile up objects).
  static constexpr size_t kMaxSounds = 16;
  // The sounds built so far, one a slot (empty where one has gone).
  std::span<const Ref<AudioSource>> sounds() const { return {sounds_.data(), soundCount_}; }

  static void describe(TypeBuilder<SkiddingScript>& t) {
    t.name("SkiddingScript");
    t.field("skidAt", &SkiddingScript::skidAt).within(0, 1e4);
    t.field("soundEmition", &SkiddingScript::soundEmition).within(0, 1e4);
    t.field("skidSound", &SkiddingScript::skidSound);
    t.field("skidSmoke", &SkiddingScript::skidSmoke);
    t.field("smokeDepth", &SkiddingScript::smokeDepth).within(-100, 100);
    t.field("markWidth", &SkiddingScript::markWidth).within(0, 100);
    t.field("startSkid", &SkiddingScript::startSkid);
    t.field("skidMaterial", &SkiddingScript::skidMaterial);
  }

 private:
  Ref<WheelCollider> wheel_;
  Input* input_ = nullptr;
  Input::Handle vertical_ = 0;
  Ref<SkidMarks> marks_;

  // Plays a skid sound at `point`: one that has finished, else a new one from the template.
  void playSound(Vec3 point);
  std::array<Ref<AudioSource>, kMaxSounds> sounds_;
  std::array<unsigned, kMaxSounds> startOrder_{};  // when each last started, counted in starts
  size_t soundCount_ = 0;
  unsigned started_ = 0;
};

}  // namespace citybus
