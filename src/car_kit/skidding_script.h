#pragma once
// Skid marks and the skid sound of one wheel of the kit's cars, on the wheel collider's object.
// While the wheel slides sideways by `skidAt` or more (or, with `startSkid`, spins under the
// throttle), every frame lays one piece of a strip of marks on the ground under it, each piece
// joined to the last, and a skid sound is spawned at most `soundEmition` times a second. Each
// piece is a scene object "Mark" of its own that removes itself after 7 s. A wheel in the air
// neither skids nor ends up using its last contact again.

#include <deque>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

class SkiddingScript : public Component {
 public:
  float currentFrictionValue = 0;
  float skidAt = 1.5f;
  float soundEmition = 15;
  float soundWait = 0;
  std::string skidSound;  // template spawned at the contact point
  Ref<SceneObject> skidSmoke;
  float smokeDepth = 0.4f;
  float markWidth = 0.2f;
  bool startSkid = false;
  int skidding = 0;
  Vec3 lastPos[2];
  Ref<Material> skidMaterial;

  void onStart() override;
  void onFrame() override;
  // Lays one piece of the strip at the ground contact `hit`.
  void SkidMesh(const WheelHit& hit);

  static void describe(TypeBuilder<SkiddingScript>& t);

 private:
  std::shared_ptr<Mesh> nextMesh();

  Ref<WheelCollider> wheel_;
  Input* input_ = nullptr;
  Input::Handle vertical_ = 0;
  // The meshes of this wheel's pieces, oldest first. Pieces go in the order they came, so the
  // oldest is the first whose piece is gone, and its storage serves the next piece.
  std::deque<std::shared_ptr<Mesh>> meshes_;
};

}  // namespace citybus
