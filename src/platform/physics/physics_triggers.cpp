// Static trigger volumes outside Bullet's world: their boxes in order along x, the moving boxes
// tested against them each step by the boxes' separating axes, and rays that may meet them.

#include <algorithm>

#include "platform/physics_internal.h"

namespace citybus::detail {

namespace {

// Added to the cross terms of the turn between two boxes, so that two nearly parallel edges,
// whose cross product is almost nothing, cannot make a separating axis out of rounding.
constexpr btScalar kParallel = btScalar(1e-5);

// Whether two boxes (poses and half extents) overlap: no axis of either box, nor the cross
// product of an edge of each, separates them. Boxes that only touch do not overlap.
bool overlap(const btTransform& a, const btVector3& ha, const btTransform& b, const btVector3& hb) {
  const btMatrix3x3& axesA = a.getBasis();
  // b's axes and centre in a's frame.
  btMatrix3x3 r = axesA.transposeTimes(b.getBasis());
  btVector3 t = (b.getOrigin() - a.getOrigin()) * axesA;
  btMatrix3x3 abs;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) abs[i][j] = btFabs(r[i][j]) + kParallel;
  for (int i = 0; i < 3; ++i)
    if (btFabs(t[i]) >= ha[i] + hb[0] * abs[i][0] + hb[1] * abs[i][1] + hb[2] * abs[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >=
        ha[0] * abs[0][j] + ha[1] * abs[1][j] + ha[2] * abs[2][j] + hb[j])
      return false;
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      btScalar distance = btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
      btScalar reach = ha[i1] * abs[i2][j] + ha[i2] * abs[i1][j] + hb[j1] * abs[i][j2] + hb[j2] * abs[i][j1];
      if (distance >= reach) return false;
    }
  }
  return true;
}

}  // namespace

void StaticTriggers::add(ColliderState& s) {
  btTransform pose = poseOf(s.owner.transform());
  for (size_t i = 0; i < s.parts.size(); ++i) {
    Box box{pose * s.partPoses[i], static_cast<const btBoxShape&>(*s.parts[i]).getHalfExtentsWithMargin(), &s};
    btVector3 lo, hi;
    btTransformAabb(box.half, 0, box.pose, lo, hi);
    size_t at = std::upper_bound(startX_.begin(), startX_.end(), lo.x()) - startX_.begin();
    startX_.insert(startX_.begin() + at, lo.x());
    bounds_.insert(bounds_.begin() + at, Bounds{{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}});
    boxes_.insert(boxes_.begin() + at, box);
    widestX_ = std::max(widestX_, hi.x() - lo.x());
  }
  owners_.push_back(&s);
  s.inTriggers = true;
}

void StaticTriggers::remove(ColliderState& s) {
  if (!s.inTriggers) return;
  size_t kept = 0;
  widestX_ = 0;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    if (boxes_[i].owner == &s) continue;
    startX_[kept] = startX_[i];
    bounds_[kept] = bounds_[i];
    boxes_[kept] = boxes_[i];
    widestX_ = std::max(widestX_, bounds_[kept].hi[0] - bounds_[kept].lo[0]);
    ++kept;
  }
  startX_.resize(kept);
  bounds_.resize(kept);
  boxes_.resize(kept);
  std::erase(owners_, &s);
  s.inTriggers = false;
}

void StaticTriggers::overlaps(const std::vector<BodyState*>& bodies, std::vector<ColliderPair>& out) const {
  out.clear();
  if (boxes_.empty()) return;
  for (const BodyState* b : bodies) {
    if (!b->inWorld) continue;
    const btTransform& pose = b->body->getWorldTransform();
    const btCompoundShape& shape = *b->compound;
    for (int i = 0; i < shape.getNumChildShapes(); ++i) {
      const btCollisionShape& part = *shape.getChildShape(i);
      meet(pose * shape.getChildTransform(i), part, *static_cast<const ColliderState*>(part.getUserPointer()), out);
    }
    for (const ColliderState* s : b->triggers)
      if (s->object) meet(s->object->getWorldTransform(), *s->object->getCollisionShape(), *s, out);
  }
}

// A moving collider's shape: a box, or a compound of boxes.
void StaticTriggers::meet(const btTransform& pose, const btCollisionShape& shape, const ColliderState& moving,
                          std::vector<ColliderPair>& out) const {
  if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
    meetBox(pose, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), moving.id, out);
    return;
  }
  if (shape.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return;
  const auto& compound = static_cast<const btCompoundShape&>(shape);
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    meet(pose * compound.getChildTransform(i), *compound.getChildShape(i), moving, out);
}

void StaticTriggers::meetBox(const btTransform& pose, const btVector3& half, uint64_t id,
                             std::vector<ColliderPair>& out) const {
  btVector3 lo, hi;
  btTransformAabb(half, 0, pose, lo, hi);
  // A box whose lowest x lies further left than the widest box is wide cannot reach this one.
  auto first = std::lower_bound(startX_.begin(), startX_.end(), lo.x() - widestX_);
  for (auto it = first; it != startX_.end() && *it < hi.x(); ++it) {
    size_t i = it - startX_.begin();
    const Bounds& b = bounds_[i];
    if (b.hi[0] <= lo.x() || b.hi[1] <= lo.y() || b.lo[1] >= hi.y() || b.hi[2] <= lo.z() || b.lo[2] >= hi.z())
      continue;
    const Box& zone = boxes_[i];
    if (!overlap(zone.pose, zone.half, pose, half)) continue;
    uint64_t other = zone.owner->id;
    out.push_back(id < other ? ColliderPair{id, other} : ColliderPair{other, id});
  }
}

void StaticTriggers::rayTest(RayCallback& ray) const {
  if (!(ray.m_collisionFilterMask & kStaticTrigger)) return;
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ray.m_rayFromWorld);
  to.setOrigin(ray.m_rayToWorld);
  for (const ColliderState* s : owners_) {
    if (ray.m_closestHitFraction == 0) return;
    const btCollisionObject& o = *s->object;
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&o), o.getCollisionShape(),
                                    o.getWorldTransform(), ray);
  }
}

}  // namespace citybus::detail
