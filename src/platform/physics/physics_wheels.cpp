// Wheels: the raycast wheel component, its friction curves, and the step that hangs a body on
// its wheels and drives it.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/physics_internal.h"

namespace citybus {

using namespace detail;

namespace {

constexpr int kGripRounds = 8;
constexpr float kRpmPerRadian = 60.0f / (2.0f * kPi);

// Each axis of the lanes goes through the same operations in the same order as the library's
// own vector sums, so the results are the same to the last bit.

Lanes lanes(const btVector3& v) { return Lanes{v.x(), v.y(), v.z(), 0}; }
btVector3 vector(Lanes v) { return btVector3(v[0], v[1], v[2]); }
Lanes cross(Lanes a, Lanes b) {
  return __builtin_shufflevector(a, a, 1, 2, 0, 3) * __builtin_shufflevector(b, b, 2, 0, 1, 3) -
         __builtin_shufflevector(a, a, 2, 0, 1, 3) * __builtin_shufflevector(b, b, 1, 2, 0, 3);
}
float dot(Lanes a, Lanes b) {
  Lanes p = a * b;
  return p[0] + p[1] + p[2];
}

// The body's velocities, held apart while the grip rounds push it many times: the same sums as
// the body's own getVelocityInLocalPoint and applyImpulse, kept at hand rather than written back
// to the body and read again at every push.
struct Motion {
  explicit Motion(const btRigidBody& b)
      : linear(lanes(b.getLinearVelocity())), angular(lanes(b.getAngularVelocity())),
        linearFactor(lanes(b.getLinearFactor())), angularFactor(lanes(b.getAngularFactor())),
        invMass(b.getInvMass()) {
    const btMatrix3x3& m = b.getInvInertiaTensorWorld();
    for (int j = 0; j < 3; ++j) invInertia[j] = Lanes{m[0][j], m[1][j], m[2][j], 0};
  }

  Lanes velocityAt(Lanes at) const { return linear + cross(angular, at); }
  void push(Lanes impulse, Lanes at) {
    if (invMass == 0) return;
    Lanes scaled = impulse * linearFactor;
    linear += scaled * invMass;
    Lanes turn = cross(at, scaled);
    angular += (invInertia[0] * turn[0] + invInertia[1] * turn[1] + invInertia[2] * turn[2]) *
               angularFactor;
  }
  void writeTo(btRigidBody& b) const {
    b.setLinearVelocity(vector(linear));
    b.setAngularVelocity(vector(angular));
  }

  Lanes linear, angular;
  const Lanes linearFactor, angularFactor;
  Lanes invInertia[3];  // by columns
  const btScalar invMass;
};

}  // namespace

// ---- the wheel step -----------------------------------------------------------------------

// Where a wheel's ray met the ground, in world axes.
struct WheelStep::Ground {
  ColliderState* collider;
  btRigidBody* other;  // the body the ground belongs to, when it can be pushed
  btVector3 up, heading, contact, normal;
  btVector3 rel;       // the contact from the body's centre of mass
  float radius, compression;
};

void WheelStep::run(BodyState& b, DynamicsWorld& world, float dt) {
  btRigidBody& body = *b.body;
  tyres_.clear();
  for (WheelCollider* w : b.wheels) {
    w->grounded_ = false;
    Ground g;
    if (!findGround(*w, body, world, g)) {
      spinFreely(*w, dt);
      continue;
    }
    float load = suspend(*w, body, g, dt);
    drive(*w, body, g, load, dt);
  }
  solveGrip(body);
  settleSpin(body);
}

void WheelStep::mount(const std::vector<WheelCollider*>& wheels, const btTransform& toBody) {
  for (WheelCollider* w : wheels) {
    const Transform& wt = w->transform();
    w->mount_ = vec(toBody * bt(wt.position()));
    w->up_ = vec(toBody.getBasis() * bt(wt.up()));
    w->forward_ = vec(toBody.getBasis() * bt(wt.forward()));
    w->headingKnown_ = false;
  }
}

// A ray from the wheel's mount down its travel and radius.
bool WheelStep::findGround(WheelCollider& w, btRigidBody& body, DynamicsWorld& world,
                           Ground& g) {
  const btTransform& pose = body.getWorldTransform();
  g.radius = std::max(w.radius, 0.01f);
  float travel = std::max(w.suspensionDistance, 0.0f);
  g.up = pose.getBasis() * bt(w.up_);
  btVector3 mount = pose * bt(w.mount_);
  if (uint32_t steer = std::bit_cast<uint32_t>(w.steerAngle); !w.headingKnown_ || steer != w.headingSteer_) {
    w.heading_ = vec(quatRotate(btQuaternion(bt(w.up_), w.steerAngle * kDeg2Rad), bt(w.forward_)));
    w.headingSteer_ = steer;
    w.headingKnown_ = true;
  }
  g.heading = pose.getBasis() * bt(w.heading_);
  RayCallback ray(mount, mount - g.up * (travel + g.radius), kSolids, &body);
  world.solidRayTest(ray);
  g.collider = ray.hasHit() ? colliderAt(ray.m_collisionObject, ray.part) : nullptr;
  if (!g.collider) return false;
  float reach = ray.m_closestHitFraction * (travel + g.radius);
  g.compression = travel - std::clamp(reach - g.radius, 0.0f, travel);
  g.normal = ray.m_hitNormalWorld.normalized();
  g.contact = ray.m_hitPointWorld;
  g.rel = g.contact - pose.getOrigin();
  g.other = const_cast<btRigidBody*>(btRigidBody::upcast(ray.m_collisionObject));
  if (g.other && g.other->getInvMass() == 0) g.other = nullptr;
  return true;
}

// The spring and damper push the body (and the ground's body back); returns the load.
float WheelStep::suspend(const WheelCollider& w, btRigidBody& body, const Ground& g, float dt) {
  btVector3 velocity = body.getVelocityInLocalPoint(g.rel);
  btVector3 otherRel = g.other ? g.contact - g.other->getCenterOfMassPosition() : btVector3();
  if (g.other) velocity -= g.other->getVelocityInLocalPoint(otherRel);
  float load = std::max(0.0f, w.suspensionSpring * g.compression -
                                  w.suspensionDamper * velocity.dot(g.up));
  // Along the ground's normal: a body leaning on its springs is not pushed along the ground.
  body.applyImpulse(g.normal * (load * dt), g.rel);
  if (g.other) g.other->applyImpulse(-g.normal * (load * dt), otherRel);
  return load;
}

// The motor pushes within the tyre's grip; the tyre is kept for the grip rounds, and the
// wheel's ground hit is filled in.
void WheelStep::drive(WheelCollider& w, btRigidBody& body, const Ground& g, float load, float dt) {
  btVector3 forward = g.heading - g.normal * g.heading.dot(g.normal);
  if (forward.length2() < 1e-8f) forward = g.heading;
  forward.normalize();
  btVector3 side = g.normal.cross(forward);
  btVector3 at = g.rel + g.up * w.forceHeight;
  btVector3 v = body.getVelocityInLocalPoint(at);
  float sideSlip = v.dot(side);
  float forwardSlip = w.spin_ * g.radius - v.dot(forward);
  float sideCap = w.sidewaysFriction().grip(std::abs(sideSlip)) * load * dt;
  float forwardCap = w.forwardFriction().grip(std::abs(forwardSlip)) * load * dt;

  float push = w.motorTorque / g.radius * dt;
  bool spinning = std::abs(push) > forwardCap;
  if (spinning) push = std::copysign(forwardCap, push);
  body.applyImpulse(forward * push, at);
  float brake = std::max(w.brakeTorque, 0.0f) / g.radius * dt;
  bool locked = brake > forwardCap;
  // Rolling resistance holds the tyre back as a light brake that never locks it.
  float rolling = (std::max(w.rollingResistance, 0.0f) + g.collider->owner.rollingResistance()) *
                  load * dt;

  // The mass the body shows to a push along `dir` at the tyre.
  auto massAlong = [&](const btVector3& dir) {
    btVector3 turn = body.getInvInertiaTensorWorld() * at.cross(dir);
    float k = body.getInvMass() + dir.dot(turn.cross(at));
    return k > 1e-9f ? 1.0f / k : 0.0f;
  };
  tyres_.push_back({&w, lanes(at), lanes(forward), lanes(side), sideCap, std::min(brake + rolling, forwardCap), 0, 0,
                    massAlong(side), massAlong(forward), locked, spinning});
  w.grounded_ = true;
  w.hit_.point = vec(g.contact);
  w.hit_.normal = vec(g.normal);
  w.hit_.forwardDir = vec(forward);
  w.hit_.sidewaysDir = vec(side);
  w.hit_.force = load;
  w.hit_.sidewaysSlip = sideSlip;
  w.hit_.collider = &g.collider->owner;
}

// Each round, every tyre's sideways hold and brake take out what the body's motion at the tyre
// asks, each within its cap over the whole step.
void WheelStep::solveGrip(btRigidBody& body) {
  if (tyres_.empty()) return;
  Motion m(body);
  for (int round = 0; round < kGripRounds; ++round) {
    for (Tyre& t : tyres_) {
      const Lanes &at = t.at, &side = t.side;
      float total = std::clamp(t.sideImpulse - dot(m.velocityAt(at), side) * t.sideMass,
                               -t.sideCap, t.sideCap);
      m.push(side * (total - t.sideImpulse), at);
      t.sideImpulse = total;
      if (t.brakeCap > 0) {
        const Lanes& forward = t.forward;
        total = std::clamp(t.brakeImpulse - dot(m.velocityAt(at), forward) * t.forwardMass,
                           -t.brakeCap, t.brakeCap);
        m.push(forward * (total - t.brakeImpulse), at);
        t.brakeImpulse = total;
      }
    }
  }
  m.writeTo(body);
}

void WheelStep::settleSpin(btRigidBody& body) {
  for (Tyre& t : tyres_) {
    WheelCollider& w = *t.wheel;
    float radius = std::max(w.radius, 0.01f);
    float ground = body.getVelocityInLocalPoint(vector(t.at)).dot(vector(t.forward));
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

void WheelStep::spinFreely(WheelCollider& w, float dt) {
  float inertia = std::max(0.5f * w.mass * w.radius * w.radius, 1e-3f);
  w.spin_ += w.motorTorque / inertia * dt;
  float stop = std::max(w.brakeTorque, 0.0f) / inertia * dt;
  w.spin_ = std::abs(w.spin_) <= stop ? 0.0f : w.spin_ - std::copysign(stop, w.spin_);
  w.rpm_ = w.spin_ * kRpmPerRadian;
}

// ---- joining a body -----------------------------------------------------------------------

void PhysicsWorld::Impl::place(WheelCollider& w) {
  BodyState* home = homeOf(w.object());
  if (w.home_ != home) {
    if (w.home_) std::erase(w.home_->wheels, &w);
    if (home) home->wheels.push_back(&w);
    w.home_ = home;
  }
  if (home) markDirty(*home);
  w.grounded_ = false;
}

// ---- the component ------------------------------------------------------------------------

float FrictionCurve::grip(float slip) const {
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

}  // namespace citybus
