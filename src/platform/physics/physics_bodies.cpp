// Rigid bodies: the component, the Bullet body built from it and the solid colliders it
// carries, and the poses passed between the body and its object each step.

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics_internal.h"

namespace citybus {

using namespace detail;

namespace {

// Turns RigidBody components into Bullet bodies and carries poses both ways around a step. Most
// setters only store a value and mark the body dirty; rebuild() then applies mass, shape, flags
// and gravity together, while velocities and forces reach a live body at once. syncToBullet()
// pushes kinematic poses and moves made by hand, and syncFromBullet() writes simulated poses back.
// Both share syncedPosition and syncedRotation, which tell a move by hand from a simulated one.
// Bullet puts a body's origin at its centre of mass, so poses are shifted by the rotated
// centerOfMass_ on the way in and back on the way out.
bool same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// One shape of every solid collider the body carries, in its centre-of-mass frame.
std::unique_ptr<btCompoundShape> shapeOf(const BodyState& b, const btTransform& toBody) {
  auto compound = std::make_unique<btCompoundShape>(true);
  for (ColliderState* s : b.solids) {
    // For an unrotated body at the origin with its centre of mass at (0, 1, 0), a collider at the
    // origin lands at (0, -1, 0) here.
    btTransform colliderPose = toBody * poseOf(s->owner.transform());
    for (size_t i = 0; i < s->parts.size(); ++i)
      compound->addChildShape(colliderPose * s->partPoses[i], s->parts[i].get());
  }
  return compound;
}

btVector3 freeAxes(unsigned frozen, unsigned x, unsigned y, unsigned z) {
  // Bullet multiplies motion by these factors: freezing only Y gives (1, 0, 1).
  return btVector3(frozen & x ? 0.0f : 1.0f, frozen & y ? 0.0f : 1.0f, frozen & z ? 0.0f : 1.0f);
}

// Kinematic or pushed, awake or free to sleep (a body on wheels never sleeps), frozen axes,
// drag, friction and gravity.
void applyMotion(btRigidBody& body, const RigidBody& rb, bool onWheels) {
  // Bullet flags a body of mass 0 as static, and kinematic bodies are given mass 0, so both flags
  // are cleared before the right one is set.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (rb.isKinematic()) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  if (rb.isKinematic() || onWheels) {
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Forced, because setActivationState() does not leave DISABLE_DEACTIVATION, and a body that
    // was kinematic or on wheels would stay awake for good.
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
  }
  unsigned frozen = rb.constraints();
  body.setLinearFactor(freeAxes(frozen, RigidBody::FreezePositionX, RigidBody::FreezePositionY,
                                RigidBody::FreezePositionZ));
  body.setAngularFactor(freeAxes(frozen, RigidBody::FreezeRotationX, RigidBody::FreezeRotationY,
                                 RigidBody::FreezeRotationZ));
  // Removes speed already held along an axis that has just been frozen: (3, 0, 4) with X frozen
  // becomes (0, 0, 4).
  body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
  body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
  body.setDamping(std::clamp(rb.drag(), 0.0f, 1.0f), std::clamp(rb.angularDrag(), 0.0f, 1.0f));
  body.setFriction(kFriction);
  body.setFlags(rb.useGravity() ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
}

}  // namespace

// ---- building -----------------------------------------------------------------------------

BodyState* PhysicsWorld::Impl::homeOf(const SceneObject& o) {
  // The search starts at the object itself, so the nearest RigidBody that has a state wins; one
  // without a state is passed over.
  for (const SceneObject* p = &o; p; p = p->parent())
    if (RigidBody* b = p->getComponent<RigidBody>(); b && b->state_) return b->state_.get();
  return nullptr;
}

void PhysicsWorld::Impl::rebuild(BodyState& b) {
  RigidBody& rb = b.owner;
  // Bullet takes the collision group, mask and world gravity when a body is added, so the body
  // leaves the world here and is added again below.
  if (b.inWorld) {
    dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  // The negated test also catches NaN. Writing 1 back keeps the next rebuild from logging the same
  // error.
  if (!(rb.mass_ > 0) || !std::isfinite(rb.mass_)) {
    log::error("RigidBody on \"" + pathOf(rb.object()) + "\": \"mass\" must be above 0, not " +
               std::to_string(rb.mass_) + "; using 1");
    rb.mass_ = 1;
  }
  const Transform& t = rb.transform();
  Vec3 position = t.position();
  Quat rotation = t.rotation();
  // An unrotated object at (10, 0, 0) with its centre of mass at (0, 1, 0) gives a Bullet origin
  // of (10, 1, 0).
  btTransform pose(bt(rotation), bt(position + rotation * rb.centerOfMass_));
  btTransform toBody = pose.inverse();

  std::unique_ptr<btCompoundShape> compound = shapeOf(b, toBody);
  float mass = rb.isKinematic_ ? 0.0f : rb.mass_;
  btVector3 inertia(0, 0, 0);
  // Bullet reads zero inertia as unlimited resistance to turning, so a body with no solid shapes
  // can move but not be spun.
  if (mass > 0 && compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);

  if (!b.body) {
    b.body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, nullptr, compound.get(), inertia));
    // Only a new body starts from the stored velocities; an existing one keeps its Bullet
    // velocities through a rebuild.
    b.body->setLinearVelocity(bt(rb.velocity_));
    b.body->setAngularVelocity(bt(rb.angularVelocity_));
  } else {
    b.body->setCollisionShape(compound.get());
    b.body->setMassProps(mass, inertia);
  }
  // The old compound is freed here, once the body is out of the world and points at the new one.
  b.compound = std::move(compound);
  btRigidBody& body = *b.body;
  body.setUserIndex(kCompoundTag);
  body.setUserPointer(&b);
  body.setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between these two poses, so they are
  // made equal to keep a rebuild from looking like motion.
  body.setInterpolationWorldTransform(pose);
  // Must come before addRigidBody(), which gives the body world gravity unless the flag set here
  // forbids it.
  applyMotion(body, rb, !b.wheels.empty());
  int group = rb.isKinematic_ ? kKinematic : kDynamic;
  dynamics.addRigidBody(&body, group, maskOf(group));
  // The flag only stops Bullet from setting gravity again; a value left by an earlier add has to
  // be cleared.
  if (!rb.useGravity_) body.setGravity(btVector3(0, 0, 0));
  // The world inertia depends on the rotation, which setWorldTransform() changes without
  // refreshing it.
  body.updateInertiaTensor();
  b.inWorld = true;
  // Pushes made before the body was in the world are applied once and cleared. An impulse of 10 on
  // a mass of 5 adds a speed of 2.
  if (rb.pendingImpulse_.sqrLength() > 0) {
    body.applyCentralImpulse(bt(rb.pendingImpulse_));
    rb.pendingImpulse_ = {};
  }
  // buildObject() may have run before this body existed and then could not exclude it from the
  // trigger's overlaps.
  for (ColliderState* s : b.triggers)
    if (s->object) s->object->setIgnoreCollisionCheck(&body, true);
  WheelStep::mount(b.wheels, toBody);
  // Recorded so that the next syncToBullet() does not take this pose for a move by hand.
  b.syncedPosition = position;
  b.syncedRotation = rotation;
}

// ---- poses each step ----------------------------------------------------------------------

void PhysicsWorld::Impl::syncToBullet() {
  for (BodyState* b : bodies) {
    if (!b->inWorld) continue;
    const Transform& t = b->owner.transform();
    Vec3 p = t.position();
    Quat r = t.rotation();
    btRigidBody& body = *b->body;
    // Made only for a body that follows its object or was moved by hand, not every step.
    auto pose = [&] { return btTransform(bt(r), bt(p + r * b->owner.centerOfMass_)); };
    if (b->owner.isKinematic_) {
      // The interpolation pose is left behind on purpose: Bullet turns the difference into
      // velocity, so 0.1 moved in a 0.02 s step pushes others at 5 per second.
      body.setWorldTransform(pose());
    } else if (p != b->syncedPosition || !same(r, b->syncedRotation)) {
      // A jump, not motion: both poses move together and the velocity is kept. Waking the body
      // matters, since a sleeping one would hang in its new place and be skipped by
      // syncFromBullet().
      body.setWorldTransform(pose());
      body.setInterpolationWorldTransform(body.getWorldTransform());
      body.activate(true);
      b->syncedPosition = p;
      b->syncedRotation = r;
    }
    for (ColliderState* s : b->triggers)
      if (s->object) s->object->setWorldTransform(objectPose(*s));
  }
}

void PhysicsWorld::Impl::syncFromBullet() {
  for (BodyState* b : bodies) {
    // A kinematic body follows its object, never the reverse, and a sleeping body has no new pose
    // to report.
    if (!b->inWorld || b->owner.isKinematic_ || !b->body->isActive()) continue;
    const btTransform& pose = b->body->getWorldTransform();
    Quat r = quat(pose.getRotation());
    Transform& t = b->owner.transform();
    // Undoes the shift made in rebuild(): an unrotated Bullet origin of (10, 1, 0) with centre (0,
    // 1, 0) puts the object at (10, 0, 0).
    t.setPosition(vec(pose.getOrigin()) - r * b->owner.centerOfMass_);
    t.setRotation(r);
    // Read back from the transform, not copied from Bullet, because the comparison in
    // syncToBullet() is exact and a rounding difference would count as a move by hand.
    b->syncedPosition = t.position();
    b->syncedRotation = t.rotation();
  }
}

// ---- the component ------------------------------------------------------------------------

RigidBody::RigidBody() = default;
RigidBody::~RigidBody() = default;

void RigidBody::onEnable() { engine().service<PhysicsWorld>().join(*this); }

void RigidBody::onDisable() {
  if (world_) world_->leave(*this);
}

// Without a world there is nothing to mark; the stored value is used when a body is built.
void RigidBody::changed() {
  if (world_) world_->markDirty(*this);
}

void RigidBody::setMass(float kilograms) {
  // A bad value, NaN included, leaves the old mass in place, unlike rebuild(), which falls back to
  // 1.
  if (!(kilograms > 0) || !std::isfinite(kilograms)) {
    log::error("RigidBody on \"" + pathOf(object()) + "\": mass must be above 0, not " +
               std::to_string(kilograms) + "; keeping " + std::to_string(mass_));
    return;
  }
  mass_ = kilograms;
  changed();
}

Vec3 RigidBody::velocity() const {
  return state_ && state_->body ? vec(state_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(Vec3 v) {
  // Stored even when a body exists, since a newly built body starts from this value.
  velocity_ = v;
  if (state_ && state_->body) {
    // Frozen axes stay still however the velocity is written.
    state_->body->setLinearVelocity(bt(v) * state_->body->getLinearFactor());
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
  // Reads the object's transform, not Bullet's pose, so a move by hand shows at once.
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

unsigned RigidBody::constraints() const {
  return (freezePositionX_ ? FreezePositionX : 0u) | (freezePositionY_ ? FreezePositionY : 0u) |
         (freezePositionZ_ ? FreezePositionZ : 0u) | (freezeRotationX_ ? FreezeRotationX : 0u) |
         (freezeRotationY_ ? FreezeRotationY : 0u) | (freezeRotationZ_ ? FreezeRotationZ : 0u);
}

void RigidBody::setConstraints(unsigned mask) {
  // Bits outside the six freeze flags are dropped, so constraints() returns only those known here.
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
    // A force is turned into the impulse it gives over one step, so 100 for 0.02 s would add 2;
    // calls add up until rebuild() applies the sum.
    pendingImpulse_ += mode == ForceMode::Force ? force * GameClock::kPhysicsStep : force;
    return;
  }
  body->activate(true);
  if (mode == ForceMode::Force)
    body->applyCentralForce(bt(force));
  else
    body->applyCentralImpulse(bt(force));
}

bool RigidBody::isSleeping() const {
  // A body not yet built counts as awake, and so does one kept from deactivating by applyMotion().
  return state_ && state_->body && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace citybus
