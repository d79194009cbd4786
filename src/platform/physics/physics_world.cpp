// The world: the engine service that holds Bullet, takes components in and out, builds what
// they changed, and runs a step in its fixed order.

#include <algorithm>

#include "platform/physics_internal.h"

namespace citybus {

using detail::BodyState;
using detail::ColliderState;

namespace detail {

// Builds the path from the root down, as each call asks its parent first: a root "bus" with a
// child "door" gives "bus/door", and a root alone gives just its name.
std::string pathOf(const SceneObject& o) {
  return o.parent() ? pathOf(*o.parent()) + "/" + o.name() : o.name();
}

// A lone collider's object points straight at its state, while a body's compound reaches it
// through the child shape that was hit. Callers must expect null, for an object with neither tag
// or an empty compound.
ColliderState* colliderAt(const btCollisionObject* o, int part) {
  if (o->getUserIndex() == kColliderTag) return static_cast<ColliderState*>(o->getUserPointer());
  if (o->getUserIndex() != kCompoundTag) return nullptr;
  const auto* shape = static_cast<const btCompoundShape*>(o->getCollisionShape());
  int n = shape->getNumChildShapes();
  if (n == 0) return nullptr;
  // A part that names no child falls back to the first, so a hit on a compound with children still
  // finds a collider.
  if (part < 0 || part >= n) part = 0;
  return static_cast<ColliderState*>(shape->getChildShape(part)->getUserPointer());
}

void ColliderIndex::remove(ColliderState& s) {
  std::erase(list_, &s);
  ++removals_;
}

// The binary search needs list_ in ascending id order. Ids come from a rising counter in join, and
// std::erase keeps the order of those that stay.
ColliderState* ColliderIndex::find(uint64_t id) const {
  auto it = std::lower_bound(list_.begin(), list_.end(), id,
                             [](const ColliderState* s, uint64_t v) { return s->id < v; });
  return it != list_.end() && (*it)->id == id ? *it : nullptr;
}

}  // namespace detail

// ---- the world's insides ----------------------------------------------------------------

PhysicsWorld::Impl::Impl(Engine& e) : engine(e) {
  dynamics.setGravity(btVector3(0, -9.81f, 0));
  // Bullet then refreshes the bounds of active objects alone at each step, so a sleeping object
  // that is moved by hand needs its bounds updated separately.
  dynamics.setForceUpdateAllAabbs(false);
}

// Runs while dynamics still exists, since members are destroyed only after this body.
PhysicsWorld::Impl::~Impl() { statics.leave(dynamics); }

// The flag keeps a body from being queued twice; flush clears it as it takes the body off the
// list.
void PhysicsWorld::Impl::markDirty(BodyState& b) {
  if (b.dirty) return;
  b.dirty = true;
  dirtyBodies.push_back(&b);
}

void PhysicsWorld::Impl::markDirty(ColliderState& s) {
  if (s.dirty) return;
  s.dirty = true;
  dirtyColliders.push_back(&s);
}

void PhysicsWorld::Impl::markDirty(WheelCollider& w) {
  if (w.dirty_) return;
  w.dirty_ = true;
  dirtyWheels.push_back(&w);
}

void PhysicsWorld::Impl::flush() {
  // Comes before the early return, so the statics are synced even when no component is dirty.
  statics.sync(dynamics);
  if (dirtyColliders.empty() && dirtyWheels.empty() && dirtyBodies.empty()) return;
  // Placing may mark more of each list; work until all are empty.
  while (!dirtyColliders.empty() || !dirtyWheels.empty() || !dirtyBodies.empty()) {
    while (!dirtyColliders.empty()) {
      ColliderState* s = dirtyColliders.back();
      dirtyColliders.pop_back();
      // Cleared before placing, so that a mark made during place queues the collider again instead
      // of being lost.
      s->dirty = false;
      place(*s);
    }
    // Wheels go before bodies because placing one changes its body's wheel list and marks that
    // body dirty, so one rebuild then covers them all.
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
  // Synced again, so that changes made to the statics while placing do not wait for the next
  // flush.
  statics.sync(dynamics);
}

// ---- the world ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {
  engine.addSystem(*this);
}

PhysicsWorld::~PhysicsWorld() {
  impl_->engine.removeSystem(*this);
  // Components normally leave before the world goes; any still here are cut loose.
  for (ColliderState* s : impl_->colliders.all()) {
    // Trigger volumes have an object too, but it was never added to Bullet's world, so there is
    // nothing to remove.
    if (s->object && !s->inTriggers) impl_->dynamics.removeCollisionObject(s->object.get());
    s->inStatics = false;
    s->inTriggers = false;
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
  // A wheel still waiting to be placed may hang on no body, and the loop above would miss it.
  for (WheelCollider* w : impl_->dirtyWheels) w->world_ = nullptr;
}

Vec3 PhysicsWorld::gravity() const { return detail::vec(impl_->dynamics.getGravity()); }

void PhysicsWorld::setGravity(Vec3 g) {
  impl_->dynamics.setGravity(detail::bt(g));
  // Bullet's own setGravity passes over sleeping bodies, so the new value is given to each body
  // here, and the body is woken to feel it.
  for (BodyState* b : impl_->bodies)
    if (b->inWorld && b->owner.useGravity_) {
      b->body->setGravity(detail::bt(g));
      b->body->activate(true);
    }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                           QueryTriggers triggers) {
  using namespace detail;
  Vec3 dir = direction.normalized();
  // Written as a negation so that a NaN distance is turned away as well.
  if (dir.sqrLength() == 0 || !(maxDistance > 0)) return false;
  // Keeps the ray's end finite when the caller passes infinity. The hit distance below must use
  // this clamped value: a fraction of 0.25 then means 250000.
  maxDistance = std::min(maxDistance, 1e6f);
  // A ray may be cast between steps, so pending changes are built first for it to meet.
  impl_->flush();
  btVector3 from = bt(origin), to = bt(origin + dir * maxDistance);
  RayCallback ray(from, to, kSolids | (triggers == QueryTriggers::Collide ? kTriggers : 0));
  if (triggers == QueryTriggers::Collide) {
    impl_->dynamics.rayTest(from, to, ray);
    // Shares the callback with the world's ray, so the closest fraction found so far carries over
    // and a volume has to be nearer to win.
    impl_->triggers.rayTest(ray);
  } else {
    impl_->dynamics.solidRayTest(ray);
  }
  if (!ray.hasHit()) return false;
  ColliderState* s = colliderAt(ray.m_collisionObject, ray.part);
  if (!s) return false;
  hit.point = vec(ray.m_hitPointWorld);
  hit.normal = vec(ray.m_hitNormalWorld.normalized());
  hit.distance = ray.m_closestHitFraction * maxDistance;
  hit.collider = &s->owner;
  return true;
}

void PhysicsWorld::physicsStep(float dt) {
  Impl& w = *impl_;
  // Everything dirty is built before the wheels run, and the wheels push before Bullet's step,
  // which turns their impulses into motion.
  w.flush();
  w.syncToBullet();
  for (BodyState* b : w.bodies)
    if (b->inWorld && !b->wheels.empty() && !b->owner.isKinematic_) w.wheels.run(*b, w.dynamics, dt);
  // Bullet's step finds its contacts at the poses the step starts from, and so do the volumes.
  w.triggers.overlaps(w.bodies, w.zoneOverlaps);
  // With no substeps allowed, Bullet takes one step of dt instead of cutting the time into fixed
  // pieces and carrying a remainder.
  w.dynamics.stepSimulation(dt, 0, dt);
  w.syncFromBullet();
  w.contacts.collect(w.dispatcher, w.zoneOverlaps);
  w.contacts.report();
}

void PhysicsWorld::join(RigidBody& b) {
  b.world_ = this;
  b.state_ = std::make_unique<BodyState>(b);
  impl_->bodies.push_back(b.state_.get());
  impl_->markDirty(*b.state_);
  // Colliders and wheels below may now belong to this body.
  for (Collider* c : b.object().getComponentsInChildren<Collider>())
    if (c->state_) impl_->markDirty(*c->state_);
  // Wheels and colliders that have not joined yet are skipped, as their own join marks them dirty.
  for (WheelCollider* w : b.object().getComponentsInChildren<WheelCollider>())
    if (w->world_) impl_->markDirty(*w);
}

void PhysicsWorld::leave(RigidBody& b) {
  BodyState* s = b.state_.get();
  // The velocities are copied to the component because Bullet's body goes away with the state.
  if (s->inWorld) {
    b.velocity_ = detail::vec(s->body->getLinearVelocity());
    b.angularVelocity_ = detail::vec(s->body->getAngularVelocity());
    impl_->dynamics.removeRigidBody(s->body.get());
  }
  for (auto* list : {&s->solids, &s->triggers})
    for (ColliderState* c : *list) {
      c->home = nullptr;
      impl_->markDirty(*c);
    }
  for (WheelCollider* w : s->wheels) {
    // Must be cleared before the state is freed: place erases the wheel from its old home's list
    // and would otherwise follow a dangling pointer.
    w->home_ = nullptr;
    w->grounded_ = false;
    impl_->markDirty(*w);
  }
  std::erase(impl_->bodies, s);
  // Without this, the next flush would pop a pointer to the freed state.
  std::erase(impl_->dirtyBodies, s);
  b.state_.reset();
  b.world_ = nullptr;
}

void PhysicsWorld::join(Collider& c) {
  c.world_ = this;
  c.state_ = std::make_unique<ColliderState>(c, impl_->nextId++);
  impl_->colliders.add(*c.state_);
  impl_->markDirty(*c.state_);
}

void PhysicsWorld::leave(Collider& c) {
  // The state outlives the exit reports, which hand the leaving collider to the other sides.
  std::unique_ptr<ColliderState> s = std::move(c.state_);
  c.world_ = nullptr;
  std::vector<uint64_t> others;
  impl_->contacts.forget(s->id, others);
  impl_->colliders.remove(*s);
  std::erase(impl_->dirtyColliders, s.get());
  impl_->detach(*s);
  // Sent last, so that code run by the reports finds the index and dirty list already without this
  // collider.
  impl_->contacts.sendExits(others, c);
}

void PhysicsWorld::join(WheelCollider& w) {
  w.world_ = this;
  impl_->markDirty(w);
}

// The body's wheel list and the dirty list both hold plain pointers, so the wheel must be gone
// from each before it can be destroyed.
void PhysicsWorld::leave(WheelCollider& w) {
  if (w.home_) std::erase(w.home_->wheels, &w);
  std::erase(impl_->dirtyWheels, &w);
  w.dirty_ = false;
  w.home_ = nullptr;
  w.grounded_ = false;
  w.world_ = nullptr;
}

// The body must have joined, as state_ exists only between join and leave.
void PhysicsWorld::markDirty(RigidBody& b) { impl_->markDirty(*b.state_); }
void PhysicsWorld::markDirty(Collider& c) { impl_->markDirty(*c.state_); }

}  // namespace citybus
