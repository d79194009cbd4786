#pragma once
// The physics world's insides, shared by the files that build it (bodies, colliders, wheels),
// step it (the world) and report from it (contacts). Only those files include this header,
// which keeps Bullet out of every other one.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics.h"

namespace citybus {

namespace detail {

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat quat(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform poseOf(const Transform& t) {
  return btTransform(bt(t.rotation()), bt(t.position()));
}

// "Root/Child/Object", for messages.
std::string pathOf(const SceneObject& o);

// Broadphase groups, and which groups each one meets. Static things never meet each other,
// kinematic bodies meet only what can be pushed and trigger volumes.
enum Group : int {
  kDynamic = 1,
  kStatic = 2,
  kKinematic = 4,
  kStaticTrigger = 64,
  kMovingTrigger = 128,
  kSolids = kDynamic | kStatic | kKinematic,
  kTriggers = kStaticTrigger | kMovingTrigger,
};

constexpr int maskOf(int group) {
  switch (group) {
    case kStatic: return kDynamic | kMovingTrigger;
    case kKinematic: return kDynamic | kTriggers;
    case kStaticTrigger: return kDynamic | kKinematic | kMovingTrigger;
    case kMovingTrigger: return kSolids | kTriggers;
    default: return -1;
  }
}

// What a Bullet object's user pointer points at: a collider of its own, or a compound whose
// parts each point at their collider.
enum Tag : int { kColliderTag = 1, kCompoundTag = 2 };

constexpr float kFriction = 0.8f;

// A ray that skips one object (the body its wheel hangs under) and remembers which part of a
// compound shape it hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, int mask,
              const btCollisionObject* skip = nullptr)
      : ClosestRayResultCallback(from, to), skip(skip) {
    m_collisionFilterGroup = kDynamic;
    m_collisionFilterMask = mask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == skip) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  const btCollisionObject* skip;
  int part = -1;
};

// How much wider than the bounds `lo`..`hi` a region must be to cover what the rounding of
// Bullet's box sums can let a test reach: 5 cm and a share of the largest coordinate (and of
// `beyond`, a further distance the sums add in).
inline btScalar roundingSlack(const btVector3& lo, const btVector3& hi, btScalar beyond = 0) {
  btVector3 extent = lo.absolute();
  extent.setMax(hi.absolute());
  return btScalar(0.05) + btScalar(1e-5) * (extent[extent.maxAxis()] + beyond);
}

// Boxes of the world that none of a static compound's boxes reaches into, found by asking the
// compound's tree and kept while the compound stays as it was (its revision and pose): a ray or
// a body inside one cannot meet the compound, and need not walk its tree (physics_clearance.cpp).
class ClearRegions {
 public:
  // Whether no box of the static compound `o` reaches into the world box `lo`..`hi`. When none
  // does, the widest of the boxes grown by `wider` (narrowest first, each within the next)
  // that is clear too is kept for later asks.
  bool clear(const btCollisionObject& o, const btVector3& lo, const btVector3& hi,
             std::initializer_list<btVector3> wider);
  // The largest half extents of the compound's boxes on each of its axes.
  const btVector3& largestBox(const btCollisionObject& o);
  void forget(const btCollisionObject* o);

 private:
  struct Region {
    btVector3 lo, hi;
  };
  // The regions found last, for a body and its wheels, all of one compound as it was then; a
  // question about another compound, or this one changed or moved, starts the list afresh.
  const btCollisionObject* object_ = nullptr;
  int revision_ = 0;
  btTransform pose_;
  std::array<Region, 6> regions_;
  size_t count_ = 0, next_ = 0;
  const btCollisionObject* sized_ = nullptr;
  int sizedRevision_ = 0;
  btVector3 largest_;
};

// Bullet's dispatcher, which leaves out the test of a body against a static compound while no
// box of the compound can come near enough for the test to find a pair of boxes, and against a
// plane while the body is well above it, each when the pair holds nothing from earlier steps:
// the test would then find nothing and change nothing.
class Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, ClearRegions& regions);

 private:
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
  bool apart(const btCollisionObject& statics, const btCollisionObject& body);
  bool above(const btCollisionObject& plane, const btCollisionObject& body) const;
  ClearRegions& regions_;
  btManifoldArray manifolds_;
};

// Bullet's world, which also keeps the solid objects in it (bodies, planes and the static
// compound; not the trigger volumes) in the order they came, so that a ray for solids tests
// just those few instead of walking the whole broadphase for them (physics_rays.cpp).
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config, ClearRegions& regions)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), regions_(regions) {}
  using btDiscreteDynamicsWorld::addRigidBody;
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void removeRigidBody(btRigidBody* body) override;
  // What `rayTest` finds for a ray that meets only solids (`ray`'s mask within kSolids).
  void solidRayTest(RayCallback& ray);
  // Bullet refreshes the bounds of each active object every step, looking at every object to
  // find them. Static objects sleep from the start and are never woken (waking leaves them
  // be), so only the others are looked at, in the world's own order.
  void updateAabbs() override;
  // No body here has a motion state: the world writes the poses back to the objects itself.
  void synchronizeMotionStates() override {}

 protected:
  // Bullet makes predictive contacts only for a body with a motion threshold for continuous
  // collision, which no body here is given; without one its pass only sets each body's hit
  // fraction to 1.
  void createPredictiveContacts(btScalar timeStep) override;

 private:
  void addSolid(btCollisionObject* o, int group);
  void listMoving();
  std::vector<btCollisionObject*> solids_;
  std::vector<btCollisionObject*> moving_;  // the objects that are not static, in the world's order
  ClearRegions& regions_;
};

// Two colliders, by id, the smaller first.
struct ColliderPair {
  uint64_t a, b;
  auto operator<=>(const ColliderPair&) const = default;
};

// The static trigger volumes made of boxes, kept out of Bullet's world. Bullet would keep each
// as an object of its own, visited by its per-object passes every step, and for a body inside
// one clip the two boxes into a full set of contact points each step, where a trigger only
// asks whether they overlap. Here the volumes' boxes lie in one array in order along x, and
// each step every moving box (a body's solid boxes, a carried trigger volume's) is tested
// against those whose bounds it meets, by the separating axes of the two boxes
// (physics_triggers.cpp).
class StaticTriggers {
 public:
  // The collider's boxes at its object's present pose; `s.object` stands for it in rays.
  void add(ColliderState& s);
  void remove(ColliderState& s);
  // Every static volume and moving box that overlap, as pairs of their colliders (unsorted,
  // and a pair found by several boxes more than once), for the bodies at their present poses.
  void overlaps(const std::vector<BodyState*>& bodies, std::vector<ColliderPair>& out) const;
  // What Bullet's ray test would add for the volumes, for a ray that meets static triggers.
  void rayTest(RayCallback& ray) const;

 private:
  struct Bounds {
    float lo[3], hi[3];
  };
  struct Box {
    btTransform pose;
    btVector3 half;
    ColliderState* owner;
  };
  void meet(const btTransform& pose, const btCollisionShape& shape, const ColliderState& moving,
            std::vector<ColliderPair>& out) const;
  void meetBox(const btTransform& pose, const btVector3& half, uint64_t id,
               std::vector<ColliderPair>& out) const;
  // Kept apart, so that a step reads little memory: the search along x reads only the first,
  // the bounds only of the boxes it finds, the boxes themselves only where the bounds meet.
  std::vector<btScalar> startX_;  // each box's lowest x, ascending
  std::vector<Bounds> bounds_;    // in the same order
  std::vector<Box> boxes_;        // in the same order
  btScalar widestX_ = 0;
  std::vector<ColliderState*> owners_;
};

struct ColliderState {
  ColliderState(Collider& c, uint64_t i) : owner(c), id(i) {}
  Collider& owner;
  uint64_t id;
  BodyState* home = nullptr;
  bool dirty = false;
  bool unusable = false;  // bad settings, already reported
  // The boxes (or the plane) and their poses in the collider object's frame.
  std::vector<std::unique_ptr<btCollisionShape>> parts;
  std::vector<btTransform> partPoses;
  // A box set that is a trigger volume of its own is one compound of its boxes.
  std::unique_ptr<btCompoundShape> compound;
  // Trigger volumes and planes are Bullet objects of their own.
  std::unique_ptr<btCollisionObject> object;
  // Other static colliders are parts of the world's one static compound.
  bool inStatics = false;
  // A static trigger volume of boxes is in the world's StaticTriggers, not in Bullet's world.
  bool inTriggers = false;
};

struct BodyState {
  explicit BodyState(RigidBody& b) : owner(b) {}
  RigidBody& owner;
  bool dirty = false;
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

// The collider a Bullet object stands for: its own, or for a compound the one of the part hit
// (`part` out of range: the first part's). Null for objects that stand for none.
ColliderState* colliderAt(const btCollisionObject* o, int part);

// The colliders in the world, found by id. Ids only grow, so joining keeps the list sorted.
class ColliderIndex {
 public:
  void add(ColliderState& s) { list_.push_back(&s); }
  void remove(ColliderState& s);
  ColliderState* find(uint64_t id) const;
  const std::vector<ColliderState*>& all() const { return list_; }
  // How many colliders have left so far: while it stays the same, what was found still stands.
  uint64_t removals() const { return removals_; }

 private:
  std::vector<ColliderState*> list_;
  uint64_t removals_ = 0;
};

// Every static solid box of the world in one Bullet object, so that a city of many boxes costs
// a step little more than one (Bullet visits each of its objects several times a step).
class StaticCompound {
 public:
  StaticCompound();
  // The collider's parts at its object's present pose.
  void add(ColliderState& s);
  void remove(ColliderState& s);
  // After a batch of adds and removes: the bounding tree rebalanced, the object's bounds and
  // its presence in the world brought up to date. Nothing to do when nothing changed.
  void sync(btCollisionWorld& world);
  // Takes the object out of the world, which must happen before the world goes.
  void leave(btCollisionWorld& world);

 private:
  btCompoundShape shape_{true};
  btCollisionObject object_;
  bool inWorld_ = false;
  bool changed_ = false;
};

// Three floats and a spare, as one vector register, so that the wheels' grip rounds work out
// the three axes at once.
typedef float Lanes __attribute__((vector_size(16)));

// The wheels of one body for one step, in passes: each wheel finds the ground and its spring
// pushes; the grounded tyres' grip is solved together a few rounds, so that each tyre sees what
// the others did to the body within the step; then the wheels' spin follows the ground.
class WheelStep {
 public:
  void run(BodyState& b, DynamicsWorld& world, float dt);
  // Where the body's wheels hang, in its centre-of-mass frame (`toBody` takes world poses
  // there), read once each time the body is built.
  static void mount(const std::vector<WheelCollider*>& wheels, const btTransform& toBody);

 private:
  struct Ground;
  struct Tyre {
    WheelCollider* wheel;
    Lanes at, forward, side;  // read by every grip round, so kept as the rounds use them
    float sideCap, brakeCap, sideImpulse, brakeImpulse, sideMass, forwardMass;
    bool locked, spinning;
  };

  static bool findGround(WheelCollider& w, btRigidBody& body, DynamicsWorld& world, Ground& g);
  static float suspend(const WheelCollider& w, btRigidBody& body, const Ground& g, float dt);
  void drive(WheelCollider& w, btRigidBody& body, const Ground& g, float load, float dt);
  void solveGrip(btRigidBody& body);
  void settleSpin(btRigidBody& body);
  static void spinFreely(WheelCollider& w, float dt);

  std::vector<Tyre> tyres_;  // the grounded wheels of the body being stepped
};

// Which trigger volumes overlap other colliders, and which solid colliders touch, from one step
// to the next; and the reports of what that step changed.
class ContactTracker {
 public:
  explicit ContactTracker(const ColliderIndex& colliders) : colliders_(colliders) {}

  // Reads the overlaps and touches of the step just taken from Bullet's contact manifolds,
  // with the overlaps of the static trigger volumes found for the step.
  void collect(btDispatcher& dispatcher, const std::vector<ColliderPair>& zoneOverlaps);
  // Trigger exits, then stays, then collisions that began, in pair order. A handler may make
  // colliders leave; what they would still have heard is skipped.
  void report();
  // Ends every overlap and touch of collider `id`, which is leaving: `others` gets the
  // colliders it overlapped, and the bodies that touched it wake to notice it is gone.
  void forget(uint64_t id, std::vector<uint64_t>& others);
  // Tells each of `others` still in the world, and its body's object, that `leaving` left.
  void sendExits(const std::vector<uint64_t>& others, Collider& leaving) const;

 private:
  using Pair = ColliderPair;
  struct Contact {
    Pair pair;
    ContactPoint point;  // normal toward collider a
  };

  template <class Send>
  void notify(uint64_t to, uint64_t other, Send&& send) const;
  void reportCollision(const Pair& p);

  const ColliderIndex& colliders_;
  // Sorted; `triggerPairs` and `touchPairs` hold the last step's, the rest is scratch.
  std::vector<Pair> triggerPairs_, nextTriggers_, exits_, stays_;
  std::vector<Pair> touchPairs_, nextTouches_, touches_;
  std::vector<Contact> contacts_;  // the last step's, by pair
  std::vector<ContactPoint> points_;
};

}  // namespace detail

struct PhysicsWorld::Impl {
  explicit Impl(Engine& e);
  ~Impl();

  void markDirty(detail::BodyState& b);
  void markDirty(detail::ColliderState& s);
  void markDirty(WheelCollider& w);
  // Builds everything marked since the last time, and the static compound after it.
  void flush();

  // Colliders (physics_colliders.cpp).
  // The first fault in the collider's settings at scale `scl`, or nothing.
  static std::string faultOf(const Collider& c, Vec3 scl);
  bool buildParts(detail::ColliderState& s);
  void buildObject(detail::ColliderState& s);
  static btTransform objectPose(const detail::ColliderState& s);
  void detach(detail::ColliderState& s);
  void place(detail::ColliderState& s);
  // Wheels (physics_wheels.cpp).
  void place(WheelCollider& w);
  // Bodies (physics_bodies.cpp).
  static detail::BodyState* homeOf(const SceneObject& o);
  void rebuild(detail::BodyState& b);
  void syncToBullet();
  void syncFromBullet();

  // Bullet's default pools hold 4096 contact manifolds and as many collision algorithms, 4.4 MB
  // made and touched for every world; every mission and free map keeps at most 3 overlapping
  // pairs and 1 manifold at a time, and past its pool Bullet allocates each one as it needs it.
  static btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }

  Engine& engine;
  btDefaultCollisionConfiguration config{poolSizes()};
  detail::ClearRegions clearRegions;
  detail::Dispatcher dispatcher{&config, clearRegions};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  detail::StaticCompound statics;
  detail::StaticTriggers triggers;
  std::vector<detail::ColliderPair> zoneOverlaps;  // the step's, scratch
  detail::DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config, clearRegions};

  uint64_t nextId = 1;
  std::vector<detail::BodyState*> bodies;  // in the order they joined
  detail::ColliderIndex colliders;
  std::vector<detail::ColliderState*> dirtyColliders;
  std::vector<detail::BodyState*> dirtyBodies;
  std::vector<WheelCollider*> dirtyWheels;
  detail::WheelStep wheels;
  detail::ContactTracker contacts{colliders};
};

}  // namespace citybus
