/*
 * Keeps a Bullet dynamics world in step with the scene's colliders, rigid bodies and wheels.
 * Components join when enabled and leave when disabled; in between, changed() only queues them,
 * and flush() rebuilds what is queued before a step or a raycast. A step flushes, carries scene
 * poses into Bullet, applies the wheels' impulses, simulates, writes poses back, then gathers
 * contacts and reports them. Overlaps and touches are sorted pairs of collider ids, compared with
 * those of the step before. Callbacks run during the reports and may remove colliders, so the
 * reports look ids up again instead of holding on to pointers.
 */
#include "platform/physics.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/log.h"

namespace citybus {

namespace {

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
// Exact, with no tolerance: a quaternion and its negation are the same rotation but differ here,
// which costs syncToBullet a needless copy at worst.
bool same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
Vec3 absolute(Vec3 v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
bool positive(Vec3 v) { return v.x > 0 && v.y > 0 && v.z > 0; }

// Walks up to the root first, so an object "door" under "bus" reads "bus/door" in the log.
std::string pathOf(const SceneObject& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

std::string text(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Broadphase groups, and which groups each one meets. Static things never meet each other,
// kinematic bodies meet only what can be pushed and trigger volumes.
enum Group : int {
  kDynamic = 1,
  kStatic = 2,
  kKinematic = 4,
  // Bullet's built-in filter groups use the bits up to 32; the two trigger groups lie above them.
  kStaticTrigger = 64,
  kMovingTrigger = 128,
  kSolids = kDynamic | kStatic | kKinematic,
  kTriggers = kStaticTrigger | kMovingTrigger,
};

// Bullet pairs two objects only when each one's group is in the other's mask, so this table must
// stay symmetric: kStatic lists kMovingTrigger and kMovingTrigger lists kStatic through kSolids. A
// group added on one side alone never meets the other.
int maskOf(int group) {
  switch (group) {
    case kStatic: return kDynamic | kMovingTrigger;
    case kKinematic: return kDynamic | kTriggers;
    case kStaticTrigger: return kDynamic | kKinematic | kMovingTrigger;
    case kMovingTrigger: return kSolids | kTriggers;
    // All bits set: a dynamic body accepts every group, and each of the other masks lists kDynamic
    // in return.
    default: return -1;
  }
}

// What a Bullet object's user pointer points at.
// What a Bullet object's user pointer points at: a collider of its own, or a compound whose
// parts each point at their collider.
enum Tag : int { kColliderTag = 1, kCompoundTag = 2 };

// Bullet multiplies the friction of the two objects in contact, so two surfaces of 0.8 slide with
// 0.64. Tyres do not use it; their grip comes from the wheel's curves.
constexpr float kFriction = 0.8f;
// Solid shapes closer than this count as touching, so that resting contact does not flicker.
constexpr float kTouchDistance = 0.01f;
constexpr int kWheelIterations = 8;
// About 9.55, so a wheel spinning at 10 radians a second shows roughly 95.5 rpm.
constexpr float kRpmPerRadian = 60.0f / (2.0f * kPi);

// Leaves the object's scale out, since a Bullet transform holds only rotation and position;
// buildParts works the scale into the shapes.
btTransform poseOf(const Transform& t) { return btTransform(bt(t.rotation()), bt(t.position())); }

// A ray that skips one object (the body its wheel hangs under) and remembers which part of a
// compound shape it hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, int mask,
              const btCollisionObject* skip = nullptr)
      : ClosestRayResultCallback(from, to), skip(skip) {
    // The ray passes as a dynamic body, a group that every mask in maskOf accepts, so `mask` alone
    // decides what it can hit.
    m_collisionFilterGroup = kDynamic;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == skip) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // For a compound Bullet passes the child's index in m_triangleIndex. Hits come in only when
    // nearer than the last one, so `part` ends up belonging to the nearest hit, as the base
    // class's fields do.
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  const btCollisionObject* skip;
  int part = -1;
};

}  // namespace

namespace detail {

// The physics side of one collider, owned by the collider while it is joined. The world's lists,
// the home body's lists and the shapes' user pointers all refer to it by raw pointer, so endPairs
// takes it out of them before it dies.
struct ColliderState {
  ColliderState(Collider& c, uint64_t i) : owner(c), id(i) {}
  Collider& owner;
  uint64_t id;
  // The body that carries this collider as of its last place(), null for a static one. It stays
  // null too when the shapes could not be built.
  BodyState* home = nullptr;
  bool dirty = false;
  bool unusable = false;  // bad settings, already reported
  // The boxes (or the plane) and their poses in the collider object's frame.
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  // One pose for each entry of `parts`, at the same index.
  std::vector<btTransform> partPoses;
  // A box set that is a trigger volume of its own is one compound of its boxes.
  std::unique_ptr<btCompoundShape> compound;
  // Trigger volumes and planes are Bullet objects of their own.
  std::unique_ptr<btCollisionObject> object;
  // Other static colliders are parts of the world's one static compound.
  bool inStatics = false;
};

// The physics side of one rigid body, owned by it while it is joined. Its compound only borrows
// the box shapes, which belong to the ColliderStates, so a collider must take its parts out of
// here before it destroys them.
struct BodyState {
  explicit BodyState(RigidBody& b) : owner(b) {}
  RigidBody& owner;
  bool dirty = false;
  // False while the body is out of the dynamics world, as during a rebuild; `body` may exist all
  // the same.
  bool inWorld = false;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderState*> solids;
  std::vector<ColliderState*> triggers;
  std::vector<WheelCollider*> wheels;
  // The object's pose as last written to or taken from Bullet; any other pose means the object
  // was moved by hand.
  Vec3 syncedPosition;
  Quat syncedRotation;
};

}  // namespace detail

using detail::BodyState;
using detail::ColliderState;

// ---- the world's insides ----------------------------------------------------------------

struct PhysicsWorld::Impl {
  // With the smaller id first, a pair is the same key whichever way round Bullet names it:
  // colliders 7 and 3 give {3, 7} both times. The default comparison orders by `a`, then `b`, as
  // the sorted lists need.
  struct Pair {
    uint64_t a, b;  // collider ids, a < b
    auto operator<=>(const Pair&) const = default;
  };
  struct Contact {
    Pair pair;
    ContactPoint point;  // normal toward collider a
  };
  // One grounded wheel during stepWheels. `at` is relative to the body's centre of mass; the caps
  // and impulses are in force times time, and the two impulses are running totals over the
  // solver's rounds.
  struct Tyre {
    WheelCollider* wheel;
    btVector3 at, forward, side;
    float sideCap, brakeCap, sideImpulse, brakeImpulse, sideMass, forwardMass;
    bool locked, spinning;
  };

  explicit Impl(Engine& e) : engine(e) {
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes the bounds of awake objects only. Static ones are kept asleep and cost
    // nothing here, but syncStatics has to refresh their bounds by hand after a change.
    dynamics.setForceUpdateAllAabbs(false);
    staticObject.setCollisionShape(&statics);
    staticObject.setUserIndex(kCompoundTag);
    staticObject.setFriction(kFriction);
    staticObject.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    staticObject.setActivationState(ISLAND_SLEEPING);
  }

  ~Impl() {
    if (staticsInWorld) dynamics.removeCollisionObject(&staticObject);
  }

  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Every static box in one object, so that a city of many boxes costs a step no more than one
  // (Bullet visits each of its objects several times a step).
  btCompoundShape statics{true};
  btCollisionObject staticObject;
  bool staticsInWorld = false;
  bool staticsChanged = false;
  // Declared after the configuration, dispatcher, broadphase and solver it points at, so that it
  // is built after them and destroyed before them.
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  // Rises by one with each join and is not used again, so an id of a collider that left finds
  // nothing instead of a newcomer.
  uint64_t nextId = 1;
  std::vector<BodyState*> bodies;         // in the order they joined
  std::vector<ColliderState*> colliders;  // by id
  std::vector<ColliderState*> dirtyColliders;
  std::vector<BodyState*> dirtyBodies;
  std::vector<WheelCollider*> dirtyWheels;

  // triggerPairs and touchPairs hold the state last reported, the next* lists what the current
  // step found. The rest is scratch space, kept as members to reuse its memory.
  std::vector<Pair> triggerPairs, nextTriggers, exits, stays;
  std::vector<Pair> touchPairs, nextTouches, touches;
  std::vector<Contact> contacts;
  std::vector<ContactPoint> points;
  std::vector<Tyre> tyres;

  // A binary search: it relies on join() appending each collider with the highest id so far, and
  // on erasures keeping the order. Null once the collider has left.
  ColliderState* find(uint64_t id) const {
    auto it = std::lower_bound(colliders.begin(), colliders.end(), id,
                               [](const ColliderState* s, uint64_t v) { return s->id < v; });
    return it != colliders.end() && (*it)->id == id ? *it : nullptr;
  }

  // The nearest body at or above the object that has joined a world; a disabled one has no state
  // and is passed over, so its colliders go to the next body up or become static.
  static BodyState* homeOf(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
      if (RigidBody* b = p->getComponent<RigidBody>(); b && b->state_) return b->state_.get();
    return nullptr;
  }

  // Turns what Bullet hit into a collider. An object of kColliderTag belongs wholly to one
  // collider, so `part` does not matter; in a compound each child shape points at its own. Null
  // for an untagged object or an empty compound.
  static ColliderState* colliderAt(const btCollisionObject* o, int part) {
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderState*>(o->getUserPointer());
    if (o->getUserIndex() != kCompoundTag) return nullptr;
    const auto* shape = static_cast<const btCompoundShape*>(o->getCollisionShape());
    int n = shape->getNumChildShapes();
    if (n == 0) return nullptr;
    // Bullet gives -1 where it has no child index; the first child then stands for the whole.
    if (part < 0 || part >= n) part = 0;
    return static_cast<ColliderState*>(shape->getChildShape(part)->getUserPointer());
  }

  // The flag keeps each item in its list once, however often it changes before the next flush.
  void markDirty(BodyState& b) {
    if (b.dirty) return;
    b.dirty = true;
    dirtyBodies.push_back(&b);
  }

  void markDirty(ColliderState& s) {
    if (s.dirty) return;
    s.dirty = true;
    dirtyColliders.push_back(&s);
  }

  void markDirty(WheelCollider& w) {
    if (w.dirty_) return;
    w.dirty_ = true;
    dirtyWheels.push_back(&w);
  }

  // ---- building -------------------------------------------------------------------------

  // Makes the collider's shapes from its settings and its object's scale; false, logged once,
  // when the settings cannot make a shape.
  bool buildParts(ColliderState& s) {
    Collider& c = s.owner;
    // Destroys the old shapes, so they must be out of every compound and object by now; place()
    // calls detach() first for this.
    s.parts.clear();
    s.partPoses.clear();
    s.compound.reset();
    // A mirrored object has a negative scale; without its sign, a size of 2 at scale -3 still
    // makes a box 6 wide instead of failing the check below.
    Vec3 scl = absolute(c.transform().lossyScale());
    auto fail = [&](const std::string& why) {
      if (!s.unusable)
        log::error(c.type().name + " on \"" + pathOf(c.object()) + "\": " + why +
                   "; it takes no part in physics");
      s.unusable = true;
      return false;
    };
    auto addBox = [&](Vec3 center, Vec3 size, float yaw) {
      // Bullet's boxes take half extents: a size of (2, 1, 4) at scale 1 becomes (1, 0.5, 2).
      auto box = std::make_unique<btBoxShape>(bt(scale(size, scl) * 0.5f));
      // In a shared compound this pointer is the only way back from a hit child to its collider.
      box->setUserPointer(&s);
      btQuaternion turn(btVector3(0, 1, 0), yaw * kDeg2Rad);
      s.partPoses.emplace_back(turn, bt(scale(center, scl)));
      s.parts.push_back(std::move(box));
    };
    switch (c.shape_) {
      case Collider::Shape::Box: {
        auto& box = static_cast<BoxCollider&>(c);
        // Also fails for NaN, which is not above 0.
        if (!positive(scale(box.size_, scl)))
          return fail("\"size\" must be above 0 on every axis, not " + text(box.size_));
        addBox(c.center_, box.size_, 0);
        break;
      }
      case Collider::Shape::Plane: {
        // A plane through its own origin facing up; the centre moves it by way of its pose, and
        // the object's rotation tilts it.
        auto plane = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
        plane->setUserPointer(&s);
        s.partPoses.emplace_back(btQuaternion::getIdentity(), bt(scale(c.center_, scl)));
        s.parts.push_back(std::move(plane));
        break;
      }
      case Collider::Shape::BoxSet: {
        auto& set = static_cast<BoxSetCollider&>(c);
        // All the checks come before the first box, so a set that fails leaves no parts behind. An
        // empty set passes and simply occupies no space.
        if (set.sizes_.size() != set.centers_.size())
          return fail("\"sizes\" has " + std::to_string(set.sizes_.size()) + " entries and \"centers\" " +
                      std::to_string(set.centers_.size()) + "; they must match");
        if (!set.yaws_.empty() && set.yaws_.size() != set.centers_.size())
          return fail("\"yaws\" has " + std::to_string(set.yaws_.size()) + " entries and \"centers\" " +
                      std::to_string(set.centers_.size()) + "; they must match");
        for (size_t i = 0; i < set.sizes_.size(); ++i)
          if (!positive(scale(set.sizes_[i], scl)))
            return fail("\"sizes\"[" + std::to_string(i) + "] must be above 0 on every axis, not " +
                        text(set.sizes_[i]));
        for (size_t i = 0; i < set.centers_.size(); ++i)
          addBox(c.center_ + set.centers_[i], set.sizes_[i], set.yaws_.empty() ? 0 : set.yaws_[i]);
        break;
      }
    }
    // A later bad setting is then logged again instead of being taken for the one already
    // reported.
    s.unusable = false;
    return true;
  }

  // A trigger volume or a plane: a Bullet object of its own.
  void buildObject(ColliderState& s) {
    // Needs the parts built and `home` decided. Every shape other than a box set has exactly one
    // part, used directly without a compound around it.
    Collider& c = s.owner;
    auto object = std::make_unique<btCollisionObject>();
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
    // Bullet still finds the contacts of such an object but does not push anything apart.
    // collectContacts reads the same flag to tell overlaps from touches.
    int flags = c.isTrigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    int group;
    if (s.home) {
      // A trigger volume carried by a body follows it every step.
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      // Kept awake, so that Bullet refreshes its bounds after syncToBullet has moved it.
      object->setActivationState(DISABLE_DEACTIVATION);
      // On the first placement the body is not built yet; rebuild() sets the same exception once
      // it is.
      if (s.home->body) object->setIgnoreCollisionCheck(s.home->body.get(), true);
      group = kMovingTrigger;
    } else {
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      // Asleep, so that the step does not refresh its bounds; bodies still meet it.
      object->setActivationState(ISLAND_SLEEPING);
      // Without a home only a trigger volume or a plane comes here, so a collider that is no
      // trigger is a plane.
      group = c.isTrigger_ ? kStaticTrigger : kStatic;
    }
    object->setCollisionFlags(flags);
    dynamics.addCollisionObject(object.get(), group, maskOf(group));
    s.object = std::move(object);
  }

  // A box set's compound already holds the part poses, so the object's own pose is enough; a
  // single shape has its part pose multiplied in.
  static btTransform objectPose(const ColliderState& s) {
    btTransform pose = poseOf(s.owner.transform());
    return s.owner.shape_ == Collider::Shape::BoxSet ? pose : pose * s.partPoses[0];
  }

  // World poses are fixed into the compound here. Moving the object afterwards does not move its
  // boxes until the collider is placed again.
  void addToStatics(ColliderState& s) {
    btTransform pose = poseOf(s.owner.transform());
    for (size_t i = 0; i < s.parts.size(); ++i)
      statics.addChildShape(pose * s.partPoses[i], s.parts[i].get());
    s.inStatics = true;
    staticsChanged = true;
  }

  // Brings the static object's bounds, and its presence in the world, up to date.
  void syncStatics() {
    if (!staticsChanged) return;
    staticsChanged = false;
    // An empty compound has no useful bounds, so the object is in the world only while it has
    // boxes. While it stays in, its bounds are refreshed by hand, because Bullet skips a sleeping
    // object.
    bool wanted = statics.getNumChildShapes() > 0;
    if (wanted && !staticsInWorld)
      dynamics.addCollisionObject(&staticObject, kStatic, maskOf(kStatic));
    else if (!wanted && staticsInWorld)
      dynamics.removeCollisionObject(&staticObject);
    else if (wanted)
      dynamics.updateSingleAabb(&staticObject);
    staticsInWorld = wanted;
  }

  // Undoes place(): takes the shapes out of whatever holds them. It works from the recorded state,
  // so a collider never placed passes through untouched.
  void detach(ColliderState& s) {
    if (s.inStatics) {
      for (auto& part : s.parts) statics.removeChildShape(part.get());
      s.inStatics = false;
      staticsChanged = true;
    }
    if (BodyState* home = s.home) {
      std::erase(home->solids, &s);
      std::erase(home->triggers, &s);
      // The shapes may be destroyed right after this, so they leave the body's compound at once.
      // Its mass and inertia catch up in the rebuild queued below.
      if (home->compound)
        for (auto& part : s.parts) home->compound->removeChildShape(part.get());
      markDirty(*home);
      s.home = nullptr;
    }
    if (s.object) {
      // Bullet keeps a raw pointer to the object, so it leaves the world before it is destroyed.
      dynamics.removeCollisionObject(s.object.get());
      s.object.reset();
    }
  }

  // Sorts a collider into one of three places: the compound of its body, a Bullet object of its
  // own, or the shared static compound. A trigger under a body gets its own object as well as a
  // place in the body's list.
  void place(ColliderState& s) {
    Collider& c = s.owner;
    detach(s);
    BodyState* home = homeOf(c.object());
    if (home && c.shape_ == Collider::Shape::Plane) {
      if (!s.unusable)
        log::error("PlaneCollider on \"" + pathOf(c.object()) +
                 "\" is under a rigid body; a plane can only be static, so it takes no part");
      s.unusable = true;
      return;
    }
    if (!buildParts(s)) return;
    // Set only once the shapes exist, so that an unusable collider belongs to no body and is in
    // none of its lists.
    s.home = home;
    if (home) {
      (c.isTrigger_ ? home->triggers : home->solids).push_back(&s);
      markDirty(*home);
      if (c.isTrigger_) buildObject(s);
    } else if (c.isTrigger_ || c.shape_ == Collider::Shape::Plane) {
      buildObject(s);
    } else {
      addToStatics(s);
    }
  }

  // A wheel makes no Bullet shape; it only has to be in its body's list, where stepWheels finds
  // it. With no body above it, it is never stepped.
  void place(WheelCollider& w) {
    BodyState* home = homeOf(w.object());
    if (w.home_ != home) {
      if (w.home_) std::erase(w.home_->wheels, &w);
      if (home) home->wheels.push_back(&w);
      w.home_ = home;
    }
    // The rebuild works out the wheel's mount and axes in the body's frame.
    if (home) markDirty(*home);
    w.grounded_ = false;
  }

  void rebuild(BodyState& b) {
    RigidBody& rb = b.owner;
    // Bullet takes the group and mask when a body is added, so a switch between dynamic and
    // kinematic needs it out and in again.
    if (b.inWorld) {
      dynamics.removeRigidBody(b.body.get());
      b.inWorld = false;
    }
    // Written as "not above 0" so that NaN is caught; infinity needs the second test. The field
    // itself is corrected, so the error is not repeated at each rebuild.
    if (!(rb.mass_ > 0) || !std::isfinite(rb.mass_)) {
      log::error("RigidBody on \"" + pathOf(rb.object()) + "\": \"mass\" must be above 0, not " +
                 std::to_string(rb.mass_) + "; using 1");
      rb.mass_ = 1;
    }
    const Transform& t = rb.transform();
    Vec3 position = t.position();
    Quat rotation = t.rotation();
    // Bullet puts a body's origin at its centre of mass. For an object at the origin with
    // centerOfMass_ (0, -0.5, 0) the body sits at (0, -0.5, 0), and a collider at the object's
    // origin lies 0.5 above it in the compound.
    btTransform pose(bt(rotation), bt(position + rotation * rb.centerOfMass_));
    btTransform toBody = pose.inverse();

    auto compound = std::make_unique<btCompoundShape>(true);
    for (ColliderState* s : b.solids) {
      btTransform colliderPose = toBody * poseOf(s->owner.transform());
      for (size_t i = 0; i < s->parts.size(); ++i)
        compound->addChildShape(colliderPose * s->partPoses[i], s->parts[i].get());
    }
    float mass = rb.isKinematic_ ? 0.0f : rb.mass_;
    btVector3 inertia(0, 0, 0);
    // Without shapes the inertia stays 0, which Bullet takes as a body that cannot be turned.
    if (mass > 0 && compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);

    if (!b.body) {
      // Made once and kept over later rebuilds, so its velocity carries on. velocity_ and
      // angularVelocity_ only give the starting values. There is no motion state; poses are copied
      // by hand.
      b.body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, compound.get(), inertia));
      b.body->setLinearVelocity(bt(rb.velocity_));
      b.body->setAngularVelocity(bt(rb.angularVelocity_));
    } else {
      b.body->setCollisionShape(compound.get());
      b.body->setMassProps(mass, inertia);
    }
    b.compound = std::move(compound);
    btRigidBody& body = *b.body;
    body.setUserIndex(kCompoundTag);
    body.setUserPointer(&b);
    body.setWorldTransform(pose);
    // Bullet works out a kinematic body's velocity from the way between these two poses. Making
    // them equal keeps a rebuild from looking like motion.
    body.setInterpolationWorldTransform(pose);
    // Bullet marks a body of mass 0 as static; a kinematic one must carry its own flag instead,
    // and one that turns dynamic neither.
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb.isKinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    if (rb.isKinematic_ || !b.wheels.empty()) {
      // A body on wheels is held up by impulses from stepWheels and must not fall asleep on them.
      // The forced call is needed because the plain setter does not leave DISABLE_DEACTIVATION
      // again.
      body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
    }
    unsigned frozen = rb.constraints();
    auto factor = [&](unsigned x, unsigned y, unsigned z) {
      return btVector3(frozen & x ? 0.0f : 1.0f, frozen & y ? 0.0f : 1.0f, frozen & z ? 0.0f : 1.0f);
    };
    body.setLinearFactor(factor(RigidBody::FreezePositionX, RigidBody::FreezePositionY,
                                RigidBody::FreezePositionZ));
    body.setAngularFactor(factor(RigidBody::FreezeRotationX, RigidBody::FreezeRotationY,
                                 RigidBody::FreezeRotationZ));
    // The factors scale only forces and impulses, so speed the body already has along a newly
    // frozen axis is removed here.
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    body.setDamping(std::clamp(rb.drag_, 0.0f, 1.0f), std::clamp(rb.angularDrag_, 0.0f, 1.0f));
    body.setFriction(kFriction);
    body.setFlags(rb.useGravity_ ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                 : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int group = rb.isKinematic_ ? kKinematic : kDynamic;
    dynamics.addRigidBody(&body, group, maskOf(group));
    // Adding the body with world gravity disabled leaves whatever gravity it had before, so a body
    // that has just stopped using it is set to 0 by hand.
    if (!rb.useGravity_) body.setGravity(btVector3(0, 0, 0));
    // stepWheels reads the world inertia for this pose before Bullet's own step would refresh it.
    body.updateInertiaTensor();
    b.inWorld = true;
    // What addForce collected before the body was in the world is spent here, once.
    if (rb.pendingImpulse_.sqrLength() > 0) {
      body.applyCentralImpulse(bt(rb.pendingImpulse_));
      rb.pendingImpulse_ = {};
    }
    for (ColliderState* s : b.triggers)
      if (s->object) s->object->setIgnoreCollisionCheck(&body, true);
    for (WheelCollider* w : b.wheels) {
      const Transform& wt = w->transform();
      // Position and axes of the wheel relative to the centre of mass. They hold until the next
      // rebuild; moving the wheel's object alone does not change them.
      w->mount_ = vec(toBody * bt(wt.position()));
      w->up_ = vec(toBody.getBasis() * bt(wt.up()));
      w->forward_ = vec(toBody.getBasis() * bt(wt.forward()));
    }
    b.syncedPosition = position;
    b.syncedRotation = rotation;
  }

  void flush() {
    // A collider that left may have changed the static compound without queuing anything, so this
    // runs even when the lists are empty.
    syncStatics();
    if (dirtyColliders.empty() && dirtyWheels.empty() && dirtyBodies.empty()) return;
    // Placing may mark more of each list; work until all are empty.
    while (!dirtyColliders.empty() || !dirtyWheels.empty() || !dirtyBodies.empty()) {
      // Colliders and wheels come before bodies, because place() fills the lists that rebuild()
      // reads. A body with twenty changed colliders is thus rebuilt once, not twenty times.
      while (!dirtyColliders.empty()) {
        ColliderState* s = dirtyColliders.back();
        dirtyColliders.pop_back();
        // Cleared before placing, so that the item can be queued again from there on.
        s->dirty = false;
        place(*s);
      }
      while (!dirtyWheels.empty()) {
        WheelCollider* w = dirtyWheels.back();
        dirtyWheels.pop_back();
        w->dirty_ = false;
        place(*w);
      }
      while (!dirtyBodies.empty()) {
        BodyState* b = dirtyBodies.back();
        dirtyBodies.pop_back();
        b->dirty = false;
        rebuild(*b);
      }
    }
    syncStatics();
  }

  // ---- stepping -------------------------------------------------------------------------

  void syncToBullet() {
    for (BodyState* b : bodies) {
      if (!b->inWorld) continue;
      const Transform& t = b->owner.transform();
      Vec3 p = t.position();
      Quat r = t.rotation();
      btRigidBody& body = *b->body;
      btTransform pose(bt(r), bt(p + r * b->owner.centerOfMass_));
      if (b->owner.isKinematic_) {
        // Only the world pose is set: Bullet takes the way from the old one as the body's
        // velocity, so that it pushes what it meets.
        body.setWorldTransform(pose);
      } else if (p != b->syncedPosition || !same(r, b->syncedRotation)) {
        // A dynamic body moved by hand is put there in one jump and keeps its velocity. It is
        // woken, since it may have been asleep where it rested before.
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        body.activate(true);
        b->syncedPosition = p;
        b->syncedRotation = r;
      }
      for (ColliderState* s : b->triggers)
        if (s->object) s->object->setWorldTransform(objectPose(*s));
    }
  }

  void syncFromBullet() {
    for (BodyState* b : bodies) {
      // A sleeping body has not moved, and a kinematic one is led by its object, so neither has
      // anything to write back.
      if (!b->inWorld || b->owner.isKinematic_ || !b->body->isActive()) continue;
      const btTransform& pose = b->body->getWorldTransform();
      Quat r = quat(pose.getRotation());
      Transform& t = b->owner.transform();
      // The reverse of the shift in syncToBullet: from the centre of mass back to the object's
      // origin.
      t.setPosition(vec(pose.getOrigin()) - r * b->owner.centerOfMass_);
      t.setRotation(r);
      // Read back instead of storing what was written: the transform may round on the way through
      // its parents, and any difference would look like a move by hand in the next step.
      b->syncedPosition = t.position();
      b->syncedRotation = t.rotation();
    }
  }

  // A wheel in the air, taken as a solid disc with inertia half of mass times radius squared. With
  // mass 20 and radius 0.5 that is 2.5, so a torque of 100 over 0.02 s adds 0.8 radians a second.
  // The floor keeps a massless wheel from dividing by 0.
  static void spinFreely(WheelCollider& w, float dt) {
    float inertia = std::max(0.5f * w.mass * w.radius * w.radius, 1e-3f);
    w.spin_ += w.motorTorque / inertia * dt;
    float stop = std::max(w.brakeTorque, 0.0f) / inertia * dt;
    // The brake takes away at most the spin there is: with 0.3 left and 0.4 to remove the wheel
    // stops and does not turn backwards.
    w.spin_ = std::abs(w.spin_) <= stop ? 0.0f : w.spin_ - std::copysign(stop, w.spin_);
    w.rpm_ = w.spin_ * kRpmPerRadian;
  }

  // The wheels of one body: suspension springs, then the tyres, solved together a few rounds
  // so that each tyre sees what the others did to the body within the step.
  void stepWheels(BodyState& b, float dt) {
    btRigidBody& body = *b.body;
    const btTransform& pose = body.getWorldTransform();
    const btVector3 com = pose.getOrigin();
    // Shared between bodies, so it must start empty for each. Only grounded wheels enter it.
    tyres.clear();
    for (WheelCollider* w : b.wheels) {
      w->grounded_ = false;
      float radius = std::max(w->radius, 0.01f);
      float travel = std::max(w->suspensionDistance, 0.0f);
      btVector3 up = pose.getBasis() * bt(w->up_);
      btVector3 mount = pose * bt(w->mount_);
      btVector3 heading =
          pose.getBasis() * quatRotate(btQuaternion(bt(w->up_), w->steerAngle * kDeg2Rad), bt(w->forward_));
      // From the mount down to the lowest point the tyre can reach. Trigger volumes are left out,
      // so they do not hold a wheel up, and the body's own shapes are skipped.
      RayCallback ray(mount, mount - up * (travel + radius), kSolids, &body);
      dynamics.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
      ColliderState* ground = ray.hasHit() ? colliderAt(ray.m_collisionObject, ray.part) : nullptr;
      if (!ground) {
        spinFreely(*w, dt);
        continue;
      }
      float reach = ray.m_closestHitFraction * (travel + radius);
      // With radius 0.5 and travel 0.3 the ray is 0.8 long. A hit at fraction 0.75 gives a reach
      // of 0.6, so the spring hangs out 0.1 and is compressed by 0.2. A hit nearer than the radius
      // counts as full compression, 0.3.
      float compression = travel - std::clamp(reach - radius, 0.0f, travel);
      btVector3 normal = ray.m_hitNormalWorld.normalized();
      btVector3 contact = ray.m_hitPointWorld;
      btVector3 rel = contact - com;
      btRigidBody* other = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
      // Kinematic ground cannot be pushed and counts as still. The shared static object is no
      // btRigidBody, so the cast has already given null for it.
      if (other && other->getInvMass() == 0) other = nullptr;
      btVector3 velocity = body.getVelocityInLocalPoint(rel);
      if (other) velocity -= other->getVelocityInLocalPoint(contact - other->getCenterOfMassPosition());
      // Spring less damper: 30000 at a compression of 0.2 is 6000, and a body sinking at 0.5 with
      // a damper of 4000 adds 2000, so 8000. The floor at 0 keeps a fast rebound from pulling the
      // body to the ground.
      float load = std::max(0.0f, w->suspensionSpring * compression -
                                      w->suspensionDamper * velocity.dot(up));
      // Along the ground's normal: a body leaning on its springs is not pushed along the ground.
      body.applyImpulse(normal * (load * dt), rel);
      if (other) other->applyImpulse(-normal * (load * dt), contact - other->getCenterOfMassPosition());

      // The heading laid flat on the ground. If it points almost straight along the normal nothing
      // is left to normalize, so the raw heading is used.
      btVector3 forward = heading - normal * heading.dot(normal);
      if (forward.length2() < 1e-8f) forward = heading;
      forward.normalize();
      // With the normal along +y and forward along +z this is +x; the tyre's sideways direction.
      btVector3 side = normal.cross(forward);
      // Where the tyre's forces act. Raising the point above the contact shortens its lever below
      // the centre of mass, so the body leans less in bends.
      btVector3 at = rel + up * w->forceHeight;
      btVector3 v = body.getVelocityInLocalPoint(at);
      float sideSlip = v.dot(side);
      // Positive when the tyre's surface runs faster than the road: spin 20 at radius 0.5 over
      // ground passing at 8 slips by 2.
      float forwardSlip = w->spin_ * radius - v.dot(forward);
      // The most the tyre can pass on within this step, as an impulse: grip times load times time.
      float sideCap = w->sidewaysFriction().grip(std::abs(sideSlip)) * load * dt;
      float forwardCap = w->forwardFriction().grip(std::abs(forwardSlip)) * load * dt;

      float drive = w->motorTorque / radius * dt;
      bool spinning = std::abs(drive) > forwardCap;
      // A torque of 1000 at radius 0.5 over 0.02 s asks for 40. If the tyre can pass on only 30
      // the wheel spins, and 30 is what the body gets.
      if (spinning) drive = std::copysign(forwardCap, drive);
      body.applyImpulse(forward * drive, at);
      float brake = std::max(w->brakeTorque, 0.0f) / radius * dt;
      bool locked = brake > forwardCap;

      // The mass the body shows at `at` along `dir`, its turning included: an impulse of this mass
      // times the velocity there stops that velocity. It is 0 when the body does not give way at
      // all.
      auto massAlong = [&](const btVector3& dir) {
        btVector3 turn = body.getInvInertiaTensorWorld() * at.cross(dir);
        float k = body.getInvMass() + dir.dot(turn.cross(at));
        return k > 1e-9f ? 1.0f / k : 0.0f;
      };
      // The drive has been applied above, once. Side grip and brake are left to the rounds below,
      // because they only work against motion and must end at rest instead of reversing it.
      tyres.push_back({w, at, forward, side, sideCap, std::min(brake, forwardCap), 0, 0,
                       massAlong(side), massAlong(forward), locked, spinning});
      w->grounded_ = true;
      w->hit_.point = vec(contact);
      w->hit_.normal = vec(normal);
      w->hit_.forwardDir = vec(forward);
      w->hit_.sidewaysDir = vec(side);
      w->hit_.force = load;
      w->hit_.sidewaysSlip = sideSlip;
      w->hit_.collider = &ground->owner;
    }

    for (int round = 0; round < kWheelIterations; ++round) {
      for (Tyre& t : tyres) {
        btVector3 v = body.getVelocityInLocalPoint(t.at);
        // The total is clamped, not the single addition. With a cap of 30 and 25 already given, a
        // wish for 10 more adds only 5, and a later round can still take some back when the other
        // tyres have done the work.
        float total = std::clamp(t.sideImpulse - v.dot(t.side) * t.sideMass, -t.sideCap, t.sideCap);
        body.applyImpulse(t.side * (total - t.sideImpulse), t.at);
        t.sideImpulse = total;
        if (t.brakeCap > 0) {
          // Read again, because the side impulse has just changed the body's motion.
          v = body.getVelocityInLocalPoint(t.at);
          total = std::clamp(t.brakeImpulse - v.dot(t.forward) * t.forwardMass, -t.brakeCap, t.brakeCap);
          body.applyImpulse(t.forward * (total - t.brakeImpulse), t.at);
          t.brakeImpulse = total;
        }
      }
    }

    for (Tyre& t : tyres) {
      WheelCollider& w = *t.wheel;
      float radius = std::max(w.radius, 0.01f);
      // A rolling wheel takes its spin from the ground, with the final velocity after all rounds,
      // so its slip comes out as 0. A locked one over ground passing at 10 ends with a slip of
      // -10, which the next step's grip starts from.
      float ground = body.getVelocityInLocalPoint(t.at).dot(t.forward);
      // A spinning or locked tyre keeps sliding at the curve's far end, so its grip stays low
      // until the torque that made it slide eases off.
      if (t.locked)
        w.spin_ = 0;
      else if (t.spinning)
        w.spin_ = (ground + std::copysign(w.forwardFriction().asymptoteSlip, w.motorTorque)) / radius;
      else
        w.spin_ = ground / radius;
      w.rpm_ = w.spin_ * kRpmPerRadian;
      w.hit_.forwardSlip = w.spin_ * radius - ground;
    }
  }

  // ---- reports --------------------------------------------------------------------------

  void collectContacts() {
    // Turns Bullet's manifolds into three sorted results: overlapping trigger pairs, contact
    // points of solids, and the distinct pairs among these points.
    nextTriggers.clear();
    contacts.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int n = m->getNumContacts();
      if (n == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      bool trigger =
          ((o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
      for (int k = 0; k < n; ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        float d = p.getDistance();
        // Volumes must really overlap, while solids already count with a small gap, hence the two
        // limits.
        if (trigger ? d >= 0 : d > kTouchDistance) continue;
        ColliderState* a = colliderAt(o0, p.m_index0);
        ColliderState* b = colliderAt(o1, p.m_index1);
        // Parts of one body do not report each other, nor does a body report the trigger volumes
        // it carries.
        if (!a || !b || a == b || (a->home && a->home == b->home)) continue;
        Pair key = a->id < b->id ? Pair{a->id, b->id} : Pair{b->id, a->id};
        if (trigger) {
          nextTriggers.push_back(key);
          break;
        }
        // Bullet's normal points from the second object toward the first. It is flipped when the
        // first one has the higher id, so that the stored normal always points toward the pair's
        // `a`.
        btVector3 normal = key.a == a->id ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        contacts.push_back(
            {key, {vec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), vec(normal), d}});
      }
    }
    std::sort(nextTriggers.begin(), nextTriggers.end());
    // One pair may come from several manifolds, as a box set touches with several boxes. The set
    // operations and searches in report() need the lists sorted and without repeats.
    nextTriggers.erase(std::unique(nextTriggers.begin(), nextTriggers.end()), nextTriggers.end());
    // Stable, so the points of one pair keep the order in which Bullet gave them.
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const Contact& x, const Contact& y) { return x.pair < y.pair; });
    nextTouches.clear();
    for (const Contact& c : contacts)
      if (nextTouches.empty() || nextTouches.back() != c.pair) nextTouches.push_back(c.pair);
  }

  // Calls `send(object, other)` for the object of collider `to` and then for the object of its
  // rigid body, if that is another one; stops when either collider has left meanwhile.
  template <class Send>
  void notify(uint64_t to, uint64_t other, Send&& send) {
    ColliderState* s = find(to);
    ColliderState* o = find(other);
    if (!s || !o) return;
    send(s->owner.object(), o->owner);
    // The first callback may have removed either collider, or changed its body, so both are looked
    // up anew before the second one.
    s = find(to);
    o = find(other);
    if (!s || !o || !s->home || &s->home->owner.object() == &s->owner.object()) return;
    send(s->home->owner.object(), o->owner);
  }

  void report() {
    // An exit is a pair that was there and no longer is; a touch is one that is new. A lasting
    // contact of solids is reported only in the step it begins, and its end not at all.
    exits.clear();
    std::set_difference(triggerPairs.begin(), triggerPairs.end(), nextTriggers.begin(),
                        nextTriggers.end(), std::back_inserter(exits));
    touches.clear();
    std::set_difference(nextTouches.begin(), nextTouches.end(), touchPairs.begin(),
                        touchPairs.end(), std::back_inserter(touches));
    // The lists become current before the first callback, so that a collider leaving inside one
    // has its pairs removed from the right state.
    triggerPairs.swap(nextTriggers);
    touchPairs.swap(nextTouches);
    // A copy to walk through, because callbacks can shorten triggerPairs. A new overlap has no
    // report of its own: it gets "stay" from its first step on.
    stays.assign(triggerPairs.begin(), triggerPairs.end());

    auto exit = [](SceneObject& o, Collider& other) { o.sendTriggerExit(other); };
    auto stay = [](SceneObject& o, Collider& other) { o.sendTriggerStay(other); };
    for (const Pair& p : exits) {
      notify(p.a, p.b, exit);
      notify(p.b, p.a, exit);
    }
    auto present = [](const std::vector<Pair>& v, const Pair& p) {
      return std::binary_search(v.begin(), v.end(), p);
    };
    for (const Pair& p : stays) {
      // Asked again before each side, since the first callback may have ended the pair.
      if (present(triggerPairs, p)) notify(p.a, p.b, stay);
      if (present(triggerPairs, p)) notify(p.b, p.a, stay);
    }
    for (const Pair& p : touches) {
      // Not a structured binding: clang 14 cannot capture one in the lambda below.
      const auto range = std::equal_range(contacts.begin(), contacts.end(), Contact{p, {}},
                                          [](const Contact& x, const Contact& y) { return x.pair < y.pair; });
      for (int side = 0; side < 2; ++side) {
        if (!present(touchPairs, p)) break;
        uint64_t self = side == 0 ? p.a : p.b;
        uint64_t other = side == 0 ? p.b : p.a;
        notify(self, other, [&](SceneObject& o, Collider& otherCollider) {
          // Filled for each call, as the buffer is shared and notify may send twice for one side.
          points.clear();
          for (auto it = range.first; it != range.second; ++it) {
            ContactPoint cp = it->point;
            // Each side gets the normal pointing toward itself; stored is the one for `a`.
            if (side == 1) cp.normal = -cp.normal;
            points.push_back(cp);
          }
          Collision collision;
          // notify has found this id right before the call, so the lookup succeeds.
          collision.thisCollider = &find(self)->owner;
          collision.collider = &otherCollider;
          collision.contacts = points;
          o.sendCollision(collision);
        });
      }
    }
  }

  // Ends every overlap of a collider that is leaving and tells the remaining sides.
  void endPairs(ColliderState& s) {
    uint64_t id = s.id;
    auto involves = [id](const Pair& p) { return p.a == id || p.b == id; };
    // Gathered as ids before the pairs are erased, because the callbacks below may remove these
    // colliders too.
    std::vector<uint64_t> others;
    for (const Pair& p : triggerPairs)
      if (involves(p)) others.push_back(p.a == id ? p.b : p.a);
    // Whatever rested on it must notice that it is gone.
    for (const Pair& p : touchPairs)
      if (involves(p))
        if (ColliderState* o = find(p.a == id ? p.b : p.a); o && o->home && o->home->inWorld)
          o->home->body->activate(true);
    std::erase_if(triggerPairs, involves);
    std::erase_if(touchPairs, involves);
    Collider& leaving = s.owner;
    // Out of every list and out of Bullet before the first callback, so that code running there
    // meets a world without this collider.
    std::erase(colliders, &s);
    std::erase(dirtyColliders, &s);
    detach(s);
    for (uint64_t other : others) {
      ColliderState* o = find(other);
      if (!o) continue;
      SceneObject* target = &o->owner.object();
      target->sendTriggerExit(leaving);
      // The exit just sent may have removed this collider as well, so its body is reached only
      // through a fresh lookup.
      o = find(other);
      if (o && o->home && &o->home->owner.object() != target)
        o->home->owner.object().sendTriggerExit(leaving);
    }
  }
};

// ---- the world ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  engine.addSystem(*this);
}

PhysicsWorld::~PhysicsWorld() {
  impl_->engine.removeSystem(*this);
  // Components normally leave before the world goes; any still here are cut loose.
  for (ColliderState* s : impl_->colliders) {
    // The states belong to the components and outlive the world, so their Bullet objects are taken
    // out while it still stands. With world_ cleared, a later onDisable has nothing to leave.
    if (s->object) impl_->dynamics.removeCollisionObject(s->object.get());
    s->inStatics = false;
    s->home = nullptr;
    s->owner.world_ = nullptr;
  }
  for (BodyState* b : impl_->bodies) {
    if (b->inWorld) impl_->dynamics.removeRigidBody(b->body.get());
    b->inWorld = false;
    for (WheelCollider* w : b->wheels) {
      w->home_ = nullptr;
      w->world_ = nullptr;
    }
    b->owner.world_ = nullptr;
  }
  for (WheelCollider* w : impl_->dirtyWheels) w->world_ = nullptr;
}

Vec3 PhysicsWorld::gravity() const { return vec(impl_->dynamics.getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->dynamics.setGravity(bt(g));
  // Bullet passes the new gravity to awake bodies only. Sleeping ones are set here and woken, so
  // that they start to fall the new way.
  for (BodyState* b : impl_->bodies)
    if (b->inWorld && b->owner.useGravity_) {
      b->body->setGravity(bt(g));
      b->body->activate(true);
    }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           QueryTriggers triggers) {
  Vec3 dir = direction.normalized();
  // A zero direction has no line to follow, and a NaN distance fails this form of the test. `hit`
  // is left as it was whenever the result is false.
  if (dir.sqrLength() == 0 || !(maxDistance > 0)) return false;
  // Lets a caller pass infinity, which would give the ray an endpoint Bullet cannot use.
  maxDistance = std::min(maxDistance, 1e6f);
  // Colliders enabled or changed since the last step are thus already met by the ray.
  impl_->flush();
  btVector3 from = bt(origin), to = bt(origin + dir * maxDistance);
  RayCallback ray(from, to, kSolids | (triggers == QueryTriggers::Collide ? kTriggers : 0));
  impl_->dynamics.rayTest(from, to, ray);
  if (!ray.hasHit()) return false;
  ColliderState* s = Impl::colliderAt(ray.m_collisionObject, ray.part);
  if (!s) return false;
  hit.point = vec(ray.m_hitPointWorld);
  hit.normal = vec(ray.m_hitNormalWorld.normalized());
  // The fraction is along the whole ray: 0.25 of a ray of 40 is a distance of 10.
  hit.distance = ray.m_closestHitFraction * maxDistance;
  hit.collider = &s->owner;
  return true;
}

void PhysicsWorld::physicsStep(float dt) {
  Impl& w = *impl_;
  w.flush();
  w.syncToBullet();
  for (BodyState* b : w.bodies)
    if (b->inWorld && !b->wheels.empty() && !b->owner.isKinematic_) w.stepWheels(*b, dt);
  // With 0 substeps Bullet takes exactly one step of `dt`, without collecting time of its own or
  // interpolating poses between steps.
  w.dynamics.stepSimulation(dt, 0, dt);
  w.syncFromBullet();
  w.collectContacts();
  w.report();
}

void PhysicsWorld::join(RigidBody& b) {
  b.world_ = this;
  // Must exist before anything below is placed again, because homeOf recognizes a joined body by
  // its state.
  b.state_ = std::make_unique<BodyState>(b);
  impl_->bodies.push_back(b.state_.get());
  impl_->markDirty(*b.state_);
  // Colliders and wheels below may now belong to this body.
  for (Collider* c : b.object().getComponentsInChildren<Collider>())
    if (c->state_) impl_->markDirty(*c->state_);
  for (WheelCollider* w : b.object().getComponentsInChildren<WheelCollider>())
    if (w->world_) impl_->markDirty(*w);
}

void PhysicsWorld::leave(RigidBody& b) {
  BodyState* s = b.state_.get();
  if (s->inWorld) {
    // Kept for the next join, where the new Bullet body starts with them, so a body switched off
    // and on goes on moving.
    b.velocity_ = vec(s->body->getLinearVelocity());
    b.angularVelocity_ = vec(s->body->getAngularVelocity());
    impl_->dynamics.removeRigidBody(s->body.get());
  }
  for (auto* list : {&s->solids, &s->triggers})
    for (ColliderState* c : *list) {
      // Cleared because the state is about to be destroyed, and detach() would reach into it. At
      // the next flush the collider goes to a body further up or becomes static.
      c->home = nullptr;
      impl_->markDirty(*c);
    }
  for (WheelCollider* w : s->wheels) {
    w->home_ = nullptr;
    w->grounded_ = false;
    impl_->markDirty(*w);
  }
  // The last raw pointers to the state go before the state does.
  std::erase(impl_->bodies, s);
  std::erase(impl_->dirtyBodies, s);
  b.state_.reset();
  b.world_ = nullptr;
}

void PhysicsWorld::join(Collider& c) {
  c.world_ = this;
  c.state_ = std::make_unique<ColliderState>(c, impl_->nextId++);
  impl_->colliders.push_back(c.state_.get());
  impl_->markDirty(*c.state_);
}

void PhysicsWorld::leave(Collider& c) {
  // The state outlives the exit reports, which hand the leaving collider to the other sides.
  std::unique_ptr<ColliderState> s = std::move(c.state_);
  // Cleared before the reports, so that a callback changing the leaving collider does not queue it
  // again.
  c.world_ = nullptr;
  impl_->endPairs(*s);
}

void PhysicsWorld::join(WheelCollider& w) {
  w.world_ = this;
  impl_->markDirty(w);
}

void PhysicsWorld::leave(WheelCollider& w) {
  // Leaves no pointer behind in the body's list or the queue; both would be followed in the next
  // step.
  if (w.home_) std::erase(w.home_->wheels, &w);
  std::erase(impl_->dirtyWheels, &w);
  w.dirty_ = false;
  w.home_ = nullptr;
  w.grounded_ = false;
  w.world_ = nullptr;
}

void PhysicsWorld::markDirty(RigidBody& b) { impl_->markDirty(*b.state_); }
void PhysicsWorld::markDirty(Collider& c) { impl_->markDirty(*c.state_); }

// ---- rigid bodies -------------------------------------------------------------------------

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

void RigidBody::onEnable() { engine().service<PhysicsWorld>().join(*this); }

void RigidBody::onDisable() {
  if (world_) world_->leave(*this);
}

// Before the component is enabled a setter only stores its value, and the first rebuild reads it.
void RigidBody::changed() {
  if (world_) world_->markDirty(*this);
}

void RigidBody::setMass(float kilograms) {
  // A bad value leaves the old mass in place. rebuild() checks again, for masses that did not come
  // through here.
  if (!(kilograms > 0) || !std::isfinite(kilograms)) {
    log::error("RigidBody on \"" + pathOf(object()) + "\": mass must be above 0, not " +
               std::to_string(kilograms) + "; keeping " + std::to_string(mass_));
    return;
  }
  mass_ = kilograms;
  changed();
}

// Once Bullet has the body its velocity is the true one; the field serves before that and after
// leaving.
Vec3 RigidBody::velocity() const {
  return state_ && state_->body ? vec(state_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  velocity_ = v;
  if (state_ && state_->body) {
    // Frozen axes stay still however the velocity is written.
    state_->body->setLinearVelocity(bt(v) * state_->body->getLinearFactor());
    // A sleeping body would not move, whatever velocity it is given.
    state_->body->activate(true);
  }
}

Vec3 RigidBody::angularVelocity() const {
  return state_ && state_->body ? vec(state_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (state_ && state_->body) {
    state_->body->setAngularVelocity(bt(w) * state_->body->getAngularFactor());
    state_->body->activate(true);
  }
}

void RigidBody::setCenterOfMass(Vec3 local) {
  centerOfMass_ = local;
  changed();
}

Vec3 RigidBody::worldCenterOfMass() const {
  const Transform& t = transform();
  // The offset is turned with the object but not scaled, just as rebuild() and syncToBullet treat
  // it.
  return t.position() + t.rotation() * centerOfMass_;
}

void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  changed();
}

void RigidBody::setKinematic(bool on) {
  isKinematic_ = on;
  changed();
}

// The six flags are the stored form, so that each is a field of its own in describe(); the mask is
// put together on demand.
unsigned RigidBody::constraints() const {
  return (freezePositionX_ ? FreezePositionX : 0u) | (freezePositionY_ ? FreezePositionY : 0u) |
         (freezePositionZ_ ? FreezePositionZ : 0u) | (freezeRotationX_ ? FreezeRotationX : 0u) |
         (freezeRotationY_ ? FreezeRotationY : 0u) | (freezeRotationZ_ ? FreezeRotationZ : 0u);
}

void RigidBody::setConstraints(unsigned mask) {
  freezePositionX_ = mask & FreezePositionX;
  freezePositionY_ = mask & FreezePositionY;
  freezePositionZ_ = mask & FreezePositionZ;
  freezeRotationX_ = mask & FreezeRotationX;
  freezeRotationY_ = mask & FreezeRotationY;
  freezeRotationZ_ = mask & FreezeRotationZ;
  changed();
}

void RigidBody::setDrag(float d) {
  drag_ = d;
  changed();
}

void RigidBody::setAngularDrag(float d) {
  angularDrag_ = d;
  changed();
}

void RigidBody::addForce(Vec3 force, ForceMode mode) {
  btRigidBody* body = state_ && state_->inWorld ? state_->body.get() : nullptr;
  if (!body) {
    // Before the body is in the world a lasting force is turned into the impulse of one physics
    // step: 100 with a step of 0.02 s adds 2. rebuild() applies the sum.
    pendingImpulse_ += mode == ForceMode::Force ? force * GameClock::kPhysicsStep : force;
    return;
  }
  body->activate(true);
  if (mode == ForceMode::Force)
    body->applyCentralForce(bt(force));
  else
    body->applyCentralImpulse(bt(force));
}

// Never true for a kinematic body or one with wheels once built, as rebuild() bars both from
// falling asleep.
bool RigidBody::isSleeping() const {
  return state_ && state_->body && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::describe(TypeBuilder<RigidBody>& t) {
  t.name("RigidBody");
  t.field("mass", &RigidBody::mass_);
  t.field("useGravity", &RigidBody::useGravity_);
  t.field("isKinematic", &RigidBody::isKinematic_);
  t.field("drag", &RigidBody::drag_);
  t.field("angularDrag", &RigidBody::angularDrag_);
  t.field("centerOfMass", &RigidBody::centerOfMass_);
  t.field("freezePositionX", &RigidBody::freezePositionX_);
  t.field("freezePositionY", &RigidBody::freezePositionY_);
  t.field("freezePositionZ", &RigidBody::freezePositionZ_);
  t.field("freezeRotationX", &RigidBody::freezeRotationX_);
  t.field("freezeRotationY", &RigidBody::freezeRotationY_);
  t.field("freezeRotationZ", &RigidBody::freezeRotationZ_);
}

// ---- colliders ----------------------------------------------------------------------------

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
  // The recorded home counts only while nothing is pending; with a change queued, the parents are
  // searched instead.
  if (state_ && !state_->dirty) return state_->home ? &state_->home->owner : nullptr;
  for (const SceneObject* p = &object(); p; p = p->parent())
    if (RigidBody* b = p->getComponent<RigidBody>(); b && b->isLive()) return b;
  return nullptr;
}

void BoxCollider::setSize(Vec3 s) {
  size_ = s;
  changed();
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
  t.name("BoxCollider");
  describeCollider(t);
  t.field("size", &BoxCollider::size_);
}

void PlaneCollider::describe(TypeBuilder<PlaneCollider>& t) {
  t.name("PlaneCollider");
  describeCollider(t);
}

// Lengths and sizes are not checked here but in buildParts at the next flush, which logs a
// mismatch. `yaws` may be empty for boxes without a turn.
void BoxSetCollider::setBoxes(std::vector<Vec3> centers, std::vector<Vec3> sizes,
                              std::vector<float> yaws) {
  centers_ = std::move(centers);
  sizes_ = std::move(sizes);
  yaws_ = std::move(yaws);
  changed();
}

void BoxSetCollider::describe(TypeBuilder<BoxSetCollider>& t) {
  t.name("BoxSetCollider");
  describeCollider(t);
  t.field("centers", &BoxSetCollider::centers_);
  t.field("sizes", &BoxSetCollider::sizes_);
  t.field("yaws", &BoxSetCollider::yaws_);
}

// ---- wheels -------------------------------------------------------------------------------

float FrictionCurve::grip(float slip) const {
  // Full grip up to extremumSlip, then a straight line to the asymptote, flat beyond. With the
  // sideways defaults a slip of 0.35, halfway from 0.2 to 0.5, gives 0.875. The division is
  // reached only when asymptoteSlip is above extremumSlip, so it is never by 0.
  float value = asymptoteValue;
  if (slip <= extremumSlip)
    value = extremumValue;
  else if (slip < asymptoteSlip)
    value = extremumValue + (asymptoteValue - extremumValue) * (slip - extremumSlip) /
                                (asymptoteSlip - extremumSlip);
  return std::max(0.0f, value * stiffness);
}

WheelCollider::WheelCollider() {
  setForwardFriction(FrictionCurve{});
  // In the order extremum slip and value, asymptote slip and value, stiffness.
  setSidewaysFriction(FrictionCurve{0.2f, 1.0f, 0.5f, 0.75f, 1.0f});
}

WheelCollider::~WheelCollider() = default;

FrictionCurve WheelCollider::forwardFriction() const {
  return {forwardExtremumSlip_, forwardExtremumValue_, forwardAsymptoteSlip_,
          forwardAsymptoteValue_, forwardStiffness_};
}

void WheelCollider::setForwardFriction(const FrictionCurve& c) {
  forwardExtremumSlip_ = c.extremumSlip;
  forwardExtremumValue_ = c.extremumValue;
  forwardAsymptoteSlip_ = c.asymptoteSlip;
  forwardAsymptoteValue_ = c.asymptoteValue;
  forwardStiffness_ = c.stiffness;
}

FrictionCurve WheelCollider::sidewaysFriction() const {
  return {sidewaysExtremumSlip_, sidewaysExtremumValue_, sidewaysAsymptoteSlip_,
          sidewaysAsymptoteValue_, sidewaysStiffness_};
}

void WheelCollider::setSidewaysFriction(const FrictionCurve& c) {
  sidewaysExtremumSlip_ = c.extremumSlip;
  sidewaysExtremumValue_ = c.extremumValue;
  sidewaysAsymptoteSlip_ = c.asymptoteSlip;
  sidewaysAsymptoteValue_ = c.asymptoteValue;
  sidewaysStiffness_ = c.stiffness;
}

// The hit is that of the last step; `hit` stays untouched when the wheel is in the air or has just
// been placed anew.
bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

RigidBody* WheelCollider::attachedRigidBody() const { return home_ ? &home_->owner : nullptr; }

void WheelCollider::onEnable() { engine().service<PhysicsWorld>().join(*this); }

void WheelCollider::onDisable() {
  if (world_) world_->leave(*this);
}

// Each curve is stored as five plain fields, so that every number can be set under its own name.
void WheelCollider::describe(TypeBuilder<WheelCollider>& t) {
  t.name("WheelCollider");
  t.field("radius", &WheelCollider::radius);
  t.field("suspensionDistance", &WheelCollider::suspensionDistance);
  t.field("suspensionSpring", &WheelCollider::suspensionSpring);
  t.field("suspensionDamper", &WheelCollider::suspensionDamper);
  t.field("mass", &WheelCollider::mass);
  t.field("forceHeight", &WheelCollider::forceHeight);
  t.field("motorTorque", &WheelCollider::motorTorque);
  t.field("brakeTorque", &WheelCollider::brakeTorque);
  t.field("steerAngle", &WheelCollider::steerAngle);
  t.field("forwardExtremumSlip", &WheelCollider::forwardExtremumSlip_);
  t.field("forwardExtremumValue", &WheelCollider::forwardExtremumValue_);
  t.field("forwardAsymptoteSlip", &WheelCollider::forwardAsymptoteSlip_);
  t.field("forwardAsymptoteValue", &WheelCollider::forwardAsymptoteValue_);
  t.field("forwardStiffness", &WheelCollider::forwardStiffness_);
  t.field("sidewaysExtremumSlip", &WheelCollider::sidewaysExtremumSlip_);
  t.field("sidewaysExtremumValue", &WheelCollider::sidewaysExtremumValue_);
  t.field("sidewaysAsymptoteSlip", &WheelCollider::sidewaysAsymptoteSlip_);
  t.field("sidewaysAsymptoteValue", &WheelCollider::sidewaysAsymptoteValue_);
  t.field("sidewaysStiffness", &WheelCollider::sidewaysStiffness_);
}

}  // namespace citybus
