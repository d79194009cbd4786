// Colliders: the components, the Bullet shapes made from their settings, and where each one
// goes: into its body's shape, into an object of its own, or into the one static compound.

#include <cmath>

#include "platform/log.h"
#include "platform/physics_internal.h"

namespace citybus {

using namespace detail;

namespace {

// Rebuilding the static compound's bounding tree splits it top-down until this few boxes are
// left to join bottom-up. Bullet's default (128) takes milliseconds for a city of 500 boxes and
// gives a tree that a step walks more slowly.
constexpr int kTreeLeavesBuiltBottomUp = 4;

// A mirrored object has a negative scale, but box sizes must stay positive: (-2, 1, 1) becomes (2,
// 1, 1).
Vec3 absolute(Vec3 v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
// Comparisons with NaN are false, so a NaN on any axis is refused too.
bool positive(Vec3 v) { return v.x > 0 && v.y > 0 && v.z > 0; }

// Built by appending: GCC 12 warns falsely about a literal added to a temporary string.
std::string text(Vec3 v) {
  std::string s = "(";
  s += std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
  return s;
}

// With 3 sizes and 4 centres this reads: "sizes" has 3 entries and "centers" 4; they must match.
std::string mismatch(const char* field, size_t count, size_t centers) {
  std::string s = "\"";
  s += std::string(field) + "\" has " + std::to_string(count) + " entries and \"centers\" " +
       std::to_string(centers) + "; they must match";
  return s;
}

// A box of `size` at `center` turned by `yaw` degrees about the up, all scaled by `scl`.
void addBox(ColliderState& s, Vec3 center, Vec3 size, float yaw, Vec3 scl) {
  // Bullet takes half extents, so a size of (2, 4, 6) at scale 1 becomes (1, 2, 3). The scale is
  // applied before the turn and so stretches the box along its own axes.
  auto box = std::make_unique<btBoxShape>(bt(scale(size, scl) * 0.5f));
  // Many colliders can share one compound; this pointer leads from a single box back to its
  // collider.
  box->setUserPointer(&s);
  btQuaternion turn(btVector3(0, 1, 0), yaw * kDeg2Rad);
  s.partPoses.emplace_back(turn, bt(scale(center, scl)));
  s.parts.push_back(std::move(box));
}

}  // namespace

// ---- the static compound ------------------------------------------------------------------

StaticCompound::StaticCompound() {
  object_.setCollisionShape(&shape_);
  object_.setUserIndex(kCompoundTag);
  object_.setFriction(kFriction);
  object_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  // The object itself stays put; sync() refreshes its bounds when its boxes change.
  object_.setActivationState(ISLAND_SLEEPING);
}

void StaticCompound::add(ColliderState& s) {
  // The compound's object keeps the identity pose, so each box is stored at its world pose. A
  // collider that moves must be removed and added again.
  btTransform pose = poseOf(s.owner.transform());
  for (size_t i = 0; i < s.parts.size(); ++i)
    shape_.addChildShape(pose * s.partPoses[i], s.parts[i].get());
  s.inStatics = true;
  changed_ = true;
}

void StaticCompound::remove(ColliderState& s) {
  if (!s.inStatics) return;
  // Shapes are found by pointer, so this has to run before the collider's parts are destroyed.
  for (auto& part : s.parts) shape_.removeChildShape(part.get());
  s.inStatics = false;
  changed_ = true;
}

void StaticCompound::sync(btCollisionWorld& world) {
  // Adding or removing boxes only sets the flag, so hundreds of changes between two calls cost one
  // tree rebuild.
  if (!changed_) return;
  changed_ = false;
  // An empty compound is kept out of the world, and its tree is not touched.
  bool wanted = shape_.getNumChildShapes() > 0;
  // Boxes added one by one leave a lopsided tree, which every ray and contact test of a step
  // then walks; rebuilt top-down it is shallow.
  if (wanted) shape_.getDynamicAabbTree()->optimizeTopDown(kTreeLeavesBuiltBottomUp);
  // The first box brings the object in, the last one removed takes it out, and any change between
  // refreshes the bounds, which Bullet would otherwise keep at their old extent.
  if (wanted && !inWorld_)
    world.addCollisionObject(&object_, kStatic, maskOf(kStatic));
  else if (!wanted && inWorld_)
    world.removeCollisionObject(&object_);
  else if (wanted)
    world.updateSingleAabb(&object_);
  inWorld_ = wanted;
}

void StaticCompound::leave(btCollisionWorld& world) {
  // The boxes stay in the shape. Unless a change is already pending, sync() brings the object back
  // only after a box is added or removed.
  if (inWorld_) world.removeCollisionObject(&object_);
  inWorld_ = false;
}

// ---- building -----------------------------------------------------------------------------

std::string PhysicsWorld::Impl::faultOf(const Collider& c, Vec3 scl) {
  // Returns an empty string for usable settings. Sizes are tested after scaling, so a (1, 1, 1)
  // box under a scale of (1, 0, 1) is refused, though the message shows the unscaled size.
  switch (c.shape_) {
    case Collider::Shape::Box: {
      const auto& box = static_cast<const BoxCollider&>(c);
      if (!positive(scale(box.size_, scl)))
        return "\"size\" must be above 0 on every axis, not " + text(box.size_);
      break;
    }
    case Collider::Shape::Plane:
      break;
    case Collider::Shape::BoxSet: {
      const auto& set = static_cast<const BoxSetCollider&>(c);
      // Lengths are checked first because buildParts() indexes sizes and yaws by the position in
      // centers.
      if (set.sizes_.size() != set.centers_.size())
        return mismatch("sizes", set.sizes_.size(), set.centers_.size());
      // No yaws at all is allowed and means every box is unturned.
      if (!set.yaws_.empty() && set.yaws_.size() != set.centers_.size())
        return mismatch("yaws", set.yaws_.size(), set.centers_.size());
      for (size_t i = 0; i < set.sizes_.size(); ++i)
        if (!positive(scale(set.sizes_[i], scl)))
          return "\"sizes\"[" + std::to_string(i) + "] must be above 0 on every axis, not " +
                 text(set.sizes_[i]);
      break;
    }
  }
  return {};
}

bool PhysicsWorld::Impl::buildParts(ColliderState& s) {
  Collider& c = s.owner;
  // Destroys the old shapes, so no compound or collision object may still refer to them; place()
  // calls detach() first for that reason.
  s.parts.clear();
  s.partPoses.clear();
  s.compound.reset();
  Vec3 scl = absolute(c.transform().lossyScale());
  if (std::string fault = faultOf(c, scl); !fault.empty()) {
    // Logged only on the change from usable to unusable, so repeated rebuilds with the same fault
    // stay quiet.
    if (!s.unusable)
      log::error(c.type().name + " on \"" + pathOf(c.object()) + "\": " + fault +
                 "; it takes no part in physics");
    s.unusable = true;
    return false;
  }
  switch (c.shape_) {
    case Collider::Shape::Box:
      addBox(s, c.center_, static_cast<BoxCollider&>(c).size_, 0, scl);
      break;
    case Collider::Shape::Plane: {
      // The plane passes through its own origin facing up; the collider's centre goes into the
      // part pose instead of the plane constant.
      auto plane = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
      plane->setUserPointer(&s);
      s.partPoses.emplace_back(btQuaternion::getIdentity(), bt(scale(c.center_, scl)));
      s.parts.push_back(std::move(plane));
      break;
    }
    case Collider::Shape::BoxSet: {
      auto& set = static_cast<BoxSetCollider&>(c);
      // The collider's centre shifts the whole set before scaling: centre (1, 0, 0) plus box
      // centre (2, 0, 0) at scale 2 gives (6, 0, 0).
      for (size_t i = 0; i < set.centers_.size(); ++i)
        addBox(s, c.center_ + set.centers_[i], set.sizes_[i], set.yaws_.empty() ? 0 : set.yaws_[i], scl);
      break;
    }
  }
  // Cleared so that a later fault is logged again.
  s.unusable = false;
  return true;
}

void PhysicsWorld::Impl::buildObject(ColliderState& s) {
  Collider& c = s.owner;
  auto object = std::make_unique<btCollisionObject>();
  // A set needs a compound to hold its boxes; a box or plane uses its one shape directly, and
  // objectPose() then supplies the part's offset.
  if (c.shape_ == Collider::Shape::BoxSet) {
    s.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(s.parts.size()));
    s.compound->setUserPointer(&s);
    for (size_t i = 0; i < s.parts.size(); ++i)
      s.compound->addChildShape(s.partPoses[i], s.parts[i].get());
    object->setCollisionShape(s.compound.get());
  } else {
    object->setCollisionShape(s.parts[0].get());
  }
  object->setWorldTransform(objectPose(s));
  object->setUserIndex(kColliderTag);
  object->setUserPointer(&s);
  object->setFriction(kFriction);
  // Bullet still finds overlaps with such an object but does not push anything apart.
  int flags = c.isTrigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  int group;
  if (s.home) {
    // A trigger volume carried by a body follows it every step.
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    object->setActivationState(DISABLE_DEACTIVATION);
    // Keeps a trigger from meeting the body that carries it. If that body is not built yet,
    // rebuild() does this later.
    if (s.home->body) object->setIgnoreCollisionCheck(s.home->body.get(), true);
    group = kMovingTrigger;
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    // Asleep, so that the step does not refresh its bounds; bodies still meet it.
    object->setActivationState(ISLAND_SLEEPING);
    group = c.isTrigger_ ? kStaticTrigger : kStatic;
  }
  object->setCollisionFlags(flags);
  // Stored before registering, because both routes below work from s.object.
  s.object = std::move(object);
  // Static box triggers go to their own set and everything else to Bullet; detach() follows the
  // same split through inTriggers.
  if (group == kStaticTrigger && c.shape_ != Collider::Shape::Plane)
    triggers.add(s);
  else
    dynamics.addCollisionObject(s.object.get(), group, maskOf(group));
}

btTransform PhysicsWorld::Impl::objectPose(const ColliderState& s) {
  btTransform pose = poseOf(s.owner.transform());
  // A set's boxes already carry their offsets inside the compound. A single box centred at (0, 1,
  // 0) on an unrotated, unscaled object at (5, 0, 0) gives (5, 1, 0).
  return s.owner.shape_ == Collider::Shape::BoxSet ? pose : pose * s.partPoses[0];
}

// Undoes whichever placement the collider had and does nothing for one that had none, so place()
// can call it every time.
void PhysicsWorld::Impl::detach(ColliderState& s) {
  statics.remove(s);
  if (BodyState* home = s.home) {
    std::erase(home->solids, &s);
    std::erase(home->triggers, &s);
    // The body keeps its old compound until its next rebuild, so the shapes are taken out now;
    // otherwise it would hold pointers to parts about to be freed.
    if (home->compound)
      for (auto& part : s.parts) home->compound->removeChildShape(part.get());
    // The mass distribution has to be worked out again without these shapes.
    markDirty(*home);
    s.home = nullptr;
  }
  if (s.object) {
    if (s.inTriggers)
      triggers.remove(s);
    else
      dynamics.removeCollisionObject(s.object.get());
    // Freed only after the world or the trigger set has let go of it.
    s.object.reset();
  }
}

void PhysicsWorld::Impl::place(ColliderState& s) {
  Collider& c = s.owner;
  // Must come first: it needs the old home and the old parts, both of which are replaced below.
  detach(s);
  BodyState* home = homeOf(c.object());
  if (home && c.shape_ == Collider::Shape::Plane) {
    // Shares the flag with buildParts(), so this error is also logged once.
    if (!s.unusable)
      log::error("PlaneCollider on \"" + pathOf(c.object()) +
                 "\" is under a rigid body; a plane can only be static, so it takes no part");
    s.unusable = true;
    return;
  }
  if (!buildParts(s)) return;
  // Set before buildObject(), which chooses flags and group by whether there is a home.
  s.home = home;
  // A solid is only listed here and joins the compound when the dirty body is rebuilt; a trigger
  // gets its own object at once.
  if (home) {
    (c.isTrigger_ ? home->triggers : home->solids).push_back(&s);
    markDirty(*home);
    if (c.isTrigger_) buildObject(s);
  } else if (c.isTrigger_ || c.shape_ == Collider::Shape::Plane) {
    buildObject(s);
  } else {
    // Solid boxes with no body above them share the one static compound.
    statics.add(s);
  }
}

// ---- the components -----------------------------------------------------------------------

Collider::Collider(Shape shape) : shape_(shape) {}
Collider::~Collider() = default;

void Collider::onEnable() { engine().service<PhysicsWorld>().join(*this); }

void Collider::onDisable() {
  if (world_) world_->leave(*this);
}

void Collider::changed() {
  if (world_) world_->markDirty(*this);
}

void Collider::setTrigger(bool on) {
  // Setting the same value again must not end current overlaps or contacts.
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  // Overlaps of a trigger volume and contacts of a solid are different things: start afresh.
  if (PhysicsWorld* w = world_) {
    w->leave(*this);
    w->join(*this);
  }
}

void Collider::setCenter(Vec3 c) {
  center_ = c;
  changed();
}

RigidBody* Collider::attachedRigidBody() const {
  // An up-to-date state already knows its home. A dirty or missing one may not match the scene
  // tree, so the parents are searched instead.
  if (state_ && !state_->dirty) return state_->home ? &state_->home->owner : nullptr;
  for (const SceneObject* p = &object(); p; p = p->parent())
    if (RigidBody* b = p->getComponent<RigidBody>(); b && b->isLive()) return b;
  return nullptr;
}

void BoxCollider::setSize(Vec3 s) {
  // Not checked here; a size of 0 or less is reported when the shape is next built.
  size_ = s;
  changed();
}

void BoxSetCollider::setBoxes(std::vector<Vec3> centers, std::vector<Vec3> sizes,
                              std::vector<float> yaws) {
  // Lists of unequal length are accepted here and refused by faultOf() at the next build, which
  // leaves the whole set out of physics.
  centers_ = std::move(centers);
  sizes_ = std::move(sizes);
  yaws_ = std::move(yaws);
  changed();
}

}  // namespace citybus
