/*
 * Keeps a wheel's marks as quads in a ring of slots inside one mesh. lay() writes at head_ and
 * grows the ring when it is full, while onFrame() retires pieces from the oldest end. Both rely on
 * pieces being laid in time order, and both report their edits through the mesh's changed().
 */
#include "car_kit/skid_marks.h"

#include <algorithm>

#include "platform/clock.h"

namespace citybus {

namespace {
constexpr size_t kFirstCapacity = 64;  // pieces; a second of skidding at 60 frames a second
constexpr int kPieceTriangles[6] = {0, 1, 2, 2, 3, 0};
constexpr Vec2 kPieceUv[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
}  // namespace

SkidMarks& SkidMarks::make(World& world, Material* material) {
  SceneObject& o = world.create("Skid Marks");
  auto& marks = o.addComponent<SkidMarks>();
  o.addComponent<MeshFilter>().mesh = marks.mesh_;
  o.addComponent<MeshRenderer>().setMaterial(material);
  return marks;
}

void SkidMarks::grow() {
  const size_t capacity = std::max(kFirstCapacity, 2 * laidAt_.size());
  Mesh& m = *mesh_;
  std::vector<double> laidAt(capacity);
  std::vector<Vec3> vertices(4 * capacity), normals(4 * capacity);
  for (size_t i = 0; i < count_; ++i) {
    const size_t from = slot(i);
    laidAt[i] = laidAt_[from];
    std::copy_n(m.vertices.begin() + 4 * from, 4, vertices.begin() + 4 * i);
    std::copy_n(m.normals.begin() + 4 * from, 4, normals.begin() + 4 * i);
  }
  // Replaced only after the copy, because slot() works out the old places from laidAt_'s size.
  laidAt_ = std::move(laidAt);
  m.vertices = std::move(vertices);
  m.normals = std::move(normals);
  m.uv.resize(4 * capacity);
  m.triangles.resize(6 * capacity);
  for (size_t s = 0; s < capacity; ++s) {
    std::copy_n(kPieceUv, 4, m.uv.begin() + 4 * s);
    // Slot 2 owns vertices 8 to 11, so its indices are 8, 9, 10, 10, 11, 8.
    for (size_t k = 0; k < 6; ++k) m.triangles[6 * s + k] = static_cast<int>(4 * s) + kPieceTriangles[k];
  }
  // The live pieces now fill slots 0 to count_ - 1, and the larger ring has room at count_.
  head_ = count_;
}

void SkidMarks::lay(const Vec3 (&corners)[4], Vec3 flat) {
  if (count_ == laidAt_.size()) grow();
  const size_t s = head_;
  Mesh& m = *mesh_;
  std::copy_n(corners, 4, m.vertices.begin() + 4 * s);
  // Each corner's normal from the piece's faces (0, 1, 2) and (2, 3, 0) that share it,
  // weighted by their areas, as for any mesh; the rest of the ring is left as it is.
  const Vec3 a = cross(corners[1] - corners[0], corners[2] - corners[0]);
  const Vec3 b = cross(corners[3] - corners[2], corners[0] - corners[2]);
  const Vec3 shared = (a + b).normalized();
  const Vec3 normals[4] = {shared, a.normalized(), shared, b.normalized()};
  // A strip's first piece has corners right, left, left, right, so both cross products are zero
  // and all four normals fall back to `flat`.
  for (size_t k = 0; k < 4; ++k)
    m.normals[4 * s + k] = normals[k].sqrLength() == 0 ? flat : normals[k];
  laidAt_[s] = clock().time();
  head_ = (s + 1) % laidAt_.size();
  ++count_;
  m.changed();
}

void SkidMarks::onFrame() {
  const double now = clock().time();
  Mesh& m = *mesh_;
  bool dropped = false;
  // The oldest piece comes first, so the loop can stop at the first one still young. With 64
  // slots, head_ at 3 and 5 live pieces, slot(0) is (3 + 64 - 5) % 64 = 62.
  while (count_ > 0 && now - laidAt_[slot(0)] >= kLifetime) {
    const size_t first = 4 * slot(0);
    std::fill_n(m.vertices.begin() + first + 1, 3, m.vertices[first]);
    --count_;
    dropped = true;
  }
  if (dropped) m.changed();
  if (released_ && count_ == 0 && !object().isDestroyed()) world().destroy(object());
}

}  // namespace citybus
