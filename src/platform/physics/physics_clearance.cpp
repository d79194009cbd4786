// Clearance from the static compound: regions of the world known to hold none of its boxes,
// and the dispatcher that uses them to leave out a body's test against the compound while the
// body is far from every box.

#include <algorithm>

#include "platform/physics_internal.h"

namespace citybus::detail {

namespace {

// Whether any box (leaf) of the tree below `node` reaches into `box`.
bool anyLeafIn(const btDbvtNode* node, const btDbvtVolume& box) {
  if (!node || !Intersect(node->volume, box)) return false;
  if (node->isleaf()) return true;
  return anyLeafIn(node->childs[0], box) || anyLeafIn(node->childs[1], box);
}

void growLargest(const btDbvtNode* node, btVector3& largest) {
  if (!node) return;
  if (node->isleaf()) {
    largest.setMax(node->volume.Extents());
    return;
  }
  growLargest(node->childs[0], largest);
  growLargest(node->childs[1], largest);
}

bool inside(const btVector3& lo, const btVector3& hi, const btVector3& outerLo, const btVector3& outerHi) {
  return lo.x() >= outerLo.x() && lo.y() >= outerLo.y() && lo.z() >= outerLo.z() &&
         hi.x() <= outerHi.x() && hi.y() <= outerHi.y() && hi.z() <= outerHi.z();
}

bool isStaticCompound(const btCollisionObject& o) {
  return o.isStaticObject() && o.getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
}

const btDbvt* treeOf(const btCollisionObject& o) {
  return static_cast<const btCompoundShape*>(o.getCollisionShape())->getDynamicAabbTree();
}

}  // namespace

// ---- the regions --------------------------------------------------------------------------

bool ClearRegions::clear(const btCollisionObject& o, const btVector3& lo, const btVector3& hi,
                         std::initializer_list<btVector3> wider) {
  const auto& shape = static_cast<const btCompoundShape&>(*o.getCollisionShape());
  const btDbvt* tree = shape.getDynamicAabbTree();
  if (!tree) return false;
  if (object_ != &o || revision_ != shape.getUpdateRevision() || !(pose_ == o.getWorldTransform())) {
    object_ = &o;
    revision_ = shape.getUpdateRevision();
    pose_ = o.getWorldTransform();
    count_ = next_ = 0;
  }
  for (size_t i = 0; i < count_; ++i)
    if (inside(lo, hi, regions_[i].lo, regions_[i].hi)) return true;
  btTransform toLocal = o.getWorldTransform().inverse();
  auto isClear = [&](const btVector3& grow) {
    btVector3 localLo, localHi;
    btTransformAabb(lo - grow, hi + grow, 0, toLocal, localLo, localHi);
    return !anyLeafIn(tree->m_root, btDbvtVolume::FromMM(localLo, localHi));
  };
  btVector3 grow(0, 0, 0);
  if (!isClear(grow)) return false;
  // Every wider region holds one that is not clear, so none of them is clear: stop there.
  for (const btVector3& g : wider) {
    if (!isClear(g)) break;
    grow = g;
  }
  regions_[next_] = {lo - grow, hi + grow};
  next_ = (next_ + 1) % regions_.size();
  count_ = std::max(count_, next_ == 0 ? regions_.size() : next_);
  return true;
}

const btVector3& ClearRegions::largestBox(const btCollisionObject& o) {
  int revision = static_cast<const btCompoundShape*>(o.getCollisionShape())->getUpdateRevision();
  if (sized_ != &o || sizedRevision_ != revision) {
    largest_.setValue(0, 0, 0);
    if (const btDbvt* tree = treeOf(o)) growLargest(tree->m_root, largest_);
    sized_ = &o;
    sizedRevision_ = revision;
  }
  return largest_;
}

void ClearRegions::forget(const btCollisionObject* o) {
  if (object_ == o) object_ = nullptr;
  if (sized_ == o) sized_ = nullptr;
}

// ---- the dispatcher -----------------------------------------------------------------------

Dispatcher::Dispatcher(btCollisionConfiguration* config, ClearRegions& regions)
    : btCollisionDispatcher(config), regions_(regions) {
  setNearCallback(&Dispatcher::nearCallback);
}

void Dispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                              const btDispatcherInfo& info) {
  auto& self = static_cast<Dispatcher&>(d);
  if (pair.m_algorithm) {
    const auto& a = *static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto& b = *static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // A body's shape is always a compound of its boxes.
    auto isBody = [](const btCollisionObject& o) {
      return !o.isStaticObject() && o.getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    };
    const btCollisionObject* body = isBody(a) ? &a : isBody(b) ? &b : nullptr;
    const btCollisionObject* other = body == &a ? &b : &a;
    if (body) {
      self.manifolds_.resize(0);
      pair.m_algorithm->getAllContactManifolds(self.manifolds_);
      // Whatever boxes of the pair met before are let go of by the test itself.
      if (isStaticCompound(*other) && self.manifolds_.size() == 0 && self.apart(*other, *body))
        return;
      if (other->getCollisionShape()->getShapeType() == STATIC_PLANE_PROXYTYPE &&
          self.above(*other, *body))
        return;
    }
  }
  defaultNearCallback(pair, d, info);
}

// The test of a body's boxes against a plane finds a contact only for a box nearer the plane
// than its pair's contact threshold. When the body's bounds lie further above it and no
// contact is held from earlier steps, the test would find nothing and change nothing. Until
// the test has made the boxes' pairs, with their thresholds, it runs.
bool Dispatcher::above(const btCollisionObject& plane, const btCollisionObject& body) const {
  if (manifolds_.size() == 0) return false;
  btScalar threshold = 0;
  for (int i = 0; i < manifolds_.size(); ++i) {
    if (manifolds_[i]->getNumContacts() > 0) return false;
    threshold = std::max(threshold, manifolds_[i]->getContactBreakingThreshold());
  }
  const btDbvt* tree = treeOf(body);
  if (!tree || !tree->m_root) return false;
  btVector3 lo, hi;
  btTransformAabb(tree->m_root->volume.Mins(), tree->m_root->volume.Maxs(), 0,
                  body.getWorldTransform(), lo, hi);
  const auto& shape = static_cast<const btStaticPlaneShape&>(*plane.getCollisionShape());
  const btTransform& pose = plane.getWorldTransform();
  btVector3 normal = pose.getBasis() * shape.getPlaneNormal();
  btScalar level = normal.dot(pose * (shape.getPlaneNormal() * shape.getPlaneConstant()));
  btVector3 center = (lo + hi) * btScalar(0.5), half = (hi - lo) * btScalar(0.5);
  btScalar height = normal.dot(center) - normal.absolute().dot(half) - level;
  return height > threshold + roundingSlack(lo, hi, std::abs(level));
}

// The test pairs each box of the body with each of the compound's whose bounds, taken in the
// body's axes, overlap the body's box. Taken in the body's turned axes a box's bounds grow: by
// (|R| |R|^T - I) times its half extents at most, where R turns the body's axes into the
// world's. So a compound box that can make a pair lies within the body's world bounds grown by
// that much for the compound's largest box.
bool Dispatcher::apart(const btCollisionObject& statics, const btCollisionObject& body) {
  if (!(statics.getWorldTransform() == btTransform::getIdentity())) return false;
  const btDbvt* tree = treeOf(body);
  if (!tree || !tree->m_root) return false;
  const btTransform& pose = body.getWorldTransform();
  btVector3 lo, hi;
  btTransformAabb(tree->m_root->volume.Mins(), tree->m_root->volume.Maxs(), 0, pose, lo, hi);
  btMatrix3x3 turn = pose.getBasis().absolute();
  const btVector3& largest = regions_.largestBox(statics);
  btVector3 grow = turn * (turn.transpose() * largest) - largest;
  grow.setMax(btVector3(0, 0, 0));
  btScalar slack = roundingSlack(lo, hi);
  grow += btVector3(slack, slack, slack);
  // Bodies move along the ground: the region round them reaches further across than up.
  return regions_.clear(statics, lo - grow, hi + grow,
                        {btVector3(0.3f, 0.1f, 0.3f), btVector3(1, 0.1f, 1), btVector3(3, 0.1f, 3), btVector3(8, 0.1f, 8)});
}

}  // namespace citybus::detail
