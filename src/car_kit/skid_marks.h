#pragma once
// The skid marks one wheel has left on the ground: pieces of strip of four corners each, all
// in one mesh made at run time on this object, drawn with the skid material. A wheel lays a
// piece a frame while it skids, some 420 live at once at 60 frames a second; as scene objects
// of their own each would cost an object, its components and a timer of its own every frame.
// Here a piece is four vertices in a ring of slots kept in the order they were laid: each goes
// `kLifetime` seconds of game time after it was laid (collapsed to a point, so nothing of it
// is drawn) and its slot serves a later piece, so a wheel that skids on lays its marks without
// allocating once the ring holds as many pieces as live at once.

#include <memory>
#include <vector>

#include "platform/rendering.h"
#include "platform/scene.h"

namespace citybus {

// Made only while running, by make(); no scene file builds it, so it has no content fields
// and no description.
class SkidMarks : public Component {
 public:
  static constexpr float kLifetime = 7;

  // A root object "Skid Marks" with the mesh, its filter, a renderer of `material` and the
  // marks.
  static SkidMarks& make(World& world, Material* material);

  // Lays a piece with these corners in the mesh's order (two trailing, then two leading; see
  // SkiddingScript), its texture running from the trailing to the leading edge. A corner of a
  // piece without area takes `flat` as its normal.
  void lay(const Vec3 (&corners)[4], Vec3 flat);
  // The wheel that laid these is gone: the object goes once its last piece has.
  void release() { released_ = true; }

  // The live pieces, oldest first: piece i's corners are the mesh's four vertices from
  // firstVertex(i), and its two triangles the six indices from firstVertex(i) / 4 * 6.
  size_t count() const { return count_; }
  size_t firstVertex(size_t i) const { return 4 * slot(i); }
  double laidAt(size_t i) const { return laidAt_[slot(i)]; }
  const Mesh& mesh() const { return *mesh_; }

  // Takes away the pieces whose time is up.
  void onFrame() override;

 private:
  size_t slot(size_t i) const { return (head_ + laidAt_.size() - count_ + i) % laidAt_.size(); }
  // Doubles the ring, its live pieces moved to its start in their order.
  void grow();

  std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
  std::vector<double> laidAt_;  // game time each slot's piece was laid, one a slot
  size_t head_ = 0;             // the slot the next piece goes in
  size_t count_ = 0;
  bool released_ = false;
};

}  // namespace citybus
