#pragma once
// Rigid bodies, colliders, trigger volumes, wheel colliders and ray casts.
//
// The physics world is the engine service `engine.service<PhysicsWorld>()`. It steps with the
// game clock: one step of 0.02 s of game time after the physics-step hooks of that step, and
// none at time scale 0. In a step the world takes the poses of objects that were moved, runs
// the wheels, advances the bodies, writes their poses back to their objects, and then reports:
// - trigger exit when a trigger volume and another collider stop overlapping; also at once when
//   either is switched off, deactivated or destroyed (then only the remaining side hears it);
// - trigger stay, once per step, for every trigger volume and other collider that overlap;
// - a collision when two solid colliders begin to touch, with its contact points.
// A report goes to the object of each collider, and also to the object of its rigid body when
// that is another one. Reports come in a fixed order, so a run repeats exactly.
//
// Components join the world when they go live and leave when they stop; what they add or change
// is built at the next step or ray cast. A collider belongs to the nearest rigid body on its
// object or above it and moves with it, with the pose it had relative to the body when it was
// built. A collider without a rigid body is static: it keeps the pose and scale its object had
// when it was built (give a collider that should move a kinematic rigid body).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/engine.h"

namespace citybus {

class PhysicsWorld;
class RigidBody;

namespace detail {
struct BodyState;
struct ColliderState;
class WheelStep;
}  // namespace detail

// ---- rigid bodies -------------------------------------------------------------------------

enum class ForceMode {
  Force,    // newtons, acting over the next step
  Impulse,  // newton-seconds, at once
};

class RigidBody : public Component {
 public:
  enum Constraint : unsigned {
    FreezePositionX = 1u << 0, FreezePositionY = 1u << 1, FreezePositionZ = 1u << 2,
    FreezeRotationX = 1u << 3, FreezeRotationY = 1u << 4, FreezeRotationZ = 1u << 5,
    FreezePosition = 7u, FreezeRotation = 56u, FreezeAll = 63u,
  };

  RigidBody();
  ~RigidBody() override;

  float mass() const { return mass_; }
  void setMass(float kilograms);
  // World-space velocity in units per second; a write takes effect from the next step.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // World-space angular velocity in radians per second.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // The centre of mass in the object's own axes, measured from its origin (not derived from
  // the colliders).
  Vec3 centerOfMass() const { return centerOfMass_; }
  void setCenterOfMass(Vec3 local);
  Vec3 worldCenterOfMass() const;
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  // A kinematic body follows its object's transform and pushes others, but nothing pushes it.
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool on);
  // Frozen world axes of motion and rotation, a mask of Constraint bits.
  unsigned constraints() const;
  void setConstraints(unsigned mask);
  // Share of the speed (or turning speed) lost per second, 0 to 1.
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Whether the body has come to rest and stopped moving until something wakes it.
  bool isSleeping() const;

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<RigidBody>& t) {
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

 private:
  friend class PhysicsWorld;
  void changed();

  float mass_ = 1;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  Vec3 centerOfMass_;
  bool freezePositionX_ = false, freezePositionY_ = false, freezePositionZ_ = false;
  bool freezeRotationX_ = false, freezeRotationY_ = false, freezeRotationZ_ = false;

  // Run-time state, never read from a scene file.
  // Held until the body is built.
  Vec3 velocity_, angularVelocity_, pendingImpulse_;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<detail::BodyState> state_;
};

// ---- colliders ----------------------------------------------------------------------------

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // A trigger volume reports the colliders inside it instead of pushing them.
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  // Offset of the shape's centre in the object's own axes, before its scale.
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c);
  // Rolling resistance that a wheel on this surface meets beyond its tyre's own, as a share of
  // the wheel's load: 0 for a road, more for a pavement or grass.
  float rollingResistance() const { return rollingResistance_; }
  void setRollingResistance(float share) { rollingResistance_ = std::max(0.0f, share); }
  // The rigid body this collider moves with: the nearest one on its object or above it.
  RigidBody* attachedRigidBody() const;

  void onEnable() override;
  void onDisable() override;

 protected:
  enum class Shape { Box, Plane, BoxSet };
  explicit Collider(Shape shape);
  // Rebuilds the collider at the next step.
  void changed();

  template <class T>
  static void describeCollider(TypeBuilder<T>& t) {
    t.template field<bool>("isTrigger", &Collider::isTrigger_);
    t.template field<Vec3>("center", &Collider::center_);
    t.template field<float>("rollingResistance", &Collider::rollingResistance_);
  }

 private:
  friend class PhysicsWorld;
  Shape shape_;
  bool isTrigger_ = false;
  Vec3 center_;
  float rollingResistance_ = 0;

  // Run-time state, never read from a scene file.
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  // Edge lengths in the object's own axes, before its scale.
  Vec3 size() const { return size_; }
  void setSize(Vec3 s);
  static void describe(TypeBuilder<BoxCollider>& t) {
    t.name("BoxCollider");
    describeCollider(t);
    t.field("size", &BoxCollider::size_);
  }

 private:
  friend class PhysicsWorld;
  Vec3 size_ = Vec3::one();
};

// An endless flat ground through the object's position, facing the object's up. Always static;
// under a rigid body it takes no part and says so in the log.
class PlaneCollider : public Collider {
 public:
  PlaneCollider() : Collider(Shape::Plane) {}
  static void describe(TypeBuilder<PlaneCollider>& t) {
    t.name("PlaneCollider");
    describeCollider(t);
  }
};

// Many boxes as one collider, such as the blocks of a city: `centers[i]` and `sizes[i]` in the
// object's own axes, each box turned about the object's up by `yaws[i]` degrees (no `yaws`:
// none turned).
class BoxSetCollider : public Collider {
 public:
  BoxSetCollider() : Collider(Shape::BoxSet) {}
  const std::vector<Vec3>& centers() const { return centers_; }
  const std::vector<Vec3>& sizes() const { return sizes_; }
  const std::vector<float>& yaws() const { return yaws_; }
  void setBoxes(std::vector<Vec3> centers, std::vector<Vec3> sizes, std::vector<float> yaws = {});
  static void describe(TypeBuilder<BoxSetCollider>& t) {
    t.name("BoxSetCollider");
    describeCollider(t);
    t.field("centers", &BoxSetCollider::centers_);
    t.field("sizes", &BoxSetCollider::sizes_);
    t.field("yaws", &BoxSetCollider::yaws_);
  }

 private:
  friend class PhysicsWorld;
  std::vector<Vec3> centers_;
  std::vector<Vec3> sizes_;
  std::vector<float> yaws_;
};

// What a collision handler is told, for one of the two colliders that began to touch. The
// contact points live until the handler returns.
struct ContactPoint {
  Vec3 point;
  Vec3 normal;           // points from the other collider toward this one
  float separation = 0;  // negative while the shapes overlap
};

// What a collision hook hears. It lives for that call only: its colliders may be destroyed by
// the end of the frame, and its contact points belong to the step that found them (keep a
// Ref<Collider> or copy the points to hold on to them).
struct Collision {
  Collider* thisCollider = nullptr;
  Collider* collider = nullptr;  // the other collider
  std::span<const ContactPoint> contacts;

  SceneObject& object() const { return collider->object(); }
  RigidBody* rigidBody() const { return collider->attachedRigidBody(); }
};

// ---- wheels -------------------------------------------------------------------------------

// How a tyre grips along one direction. Slip is the sliding speed of the tyre over the ground
// in units per second. The tyre holds up to `extremumValue` times its load; sliding faster than
// `extremumSlip` its grip falls toward `asymptoteValue`, reached at `asymptoteSlip`.
// `stiffness` scales the whole curve.
struct FrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;

  // The largest force the tyre can pass at this slip, as a share of its load.
  float grip(float slip) const;
};

struct WheelHit {
  Vec3 point;
  Vec3 normal;
  Vec3 forwardDir;
  Vec3 sidewaysDir;
  float force = 0;         // the suspension's push, newtons
  float forwardSlip = 0;   // tyre surface speed minus ground speed along forwardDir
  float sidewaysSlip = 0;  // sliding speed along sidewaysDir
  Collider* collider = nullptr;
};

// A wheel hung under the nearest rigid body above it: a ray from the object's position down
// its own down axis finds the ground, a spring holds the body up, and the tyre drives, brakes
// and holds the body sideways within its friction curves. The wheel's forward is the object's
// forward turned by `steerAngle` about its up (positive turns right). A wheel without a
// rigid body above it does nothing.
class WheelCollider : public Behaviour {
 public:
  WheelCollider();
  ~WheelCollider() override;

  float radius = 0.5f;
  float suspensionDistance = 0.3f;  // travel of the wheel below its object, units
  float suspensionSpring = 35000;   // newtons per unit of compression
  float suspensionDamper = 4500;    // newtons per unit per second of compression speed
  float mass = 20;                  // kilograms, for the wheel's spin when it slips
  float forceHeight = 0;            // tyre forces act this far above the contact point
  float motorTorque = 0;            // newton-metres, positive drives forward
  float brakeTorque = 0;            // newton-metres, never negative
  float steerAngle = 0;             // degrees
  float rollingResistance = 0;      // the tyre's, as a share of its load, slowing it always

  FrictionCurve forwardFriction() const;
  void setForwardFriction(const FrictionCurve& c);
  FrictionCurve sidewaysFriction() const;
  void setSidewaysFriction(const FrictionCurve& c);

  // Turns per minute, positive rolling forward.
  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // The ground contact of the last step; false, and `hit` untouched, in the air.
  bool getGroundHit(WheelHit& hit) const;
  RigidBody* attachedRigidBody() const;

  void onEnable() override;
  void onDisable() override;

  static void describe(TypeBuilder<WheelCollider>& t) {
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
    t.field("rollingResistance", &WheelCollider::rollingResistance);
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

 private:
  friend class PhysicsWorld;
  friend class detail::WheelStep;

  // The curves are kept flat so that scene files can set each value.
  float forwardExtremumSlip_, forwardExtremumValue_, forwardAsymptoteSlip_,
      forwardAsymptoteValue_, forwardStiffness_;
  float sidewaysExtremumSlip_, sidewaysExtremumValue_, sidewaysAsymptoteSlip_,
      sidewaysAsymptoteValue_, sidewaysStiffness_;

  // Run-time state, never read from a scene file.
  PhysicsWorld* world_ = nullptr;
  detail::BodyState* home_ = nullptr;
  bool dirty_ = false;
  // Mounting in the body's centre-of-mass frame, found when the body is built.
  Vec3 mount_, up_, forward_;
  // The forward turned by the steer angle, in the same frame, for the angle (its bits) last
  // seen: the turn's sine and cosine are worked out only when the angle changes.
  Vec3 heading_;
  uint32_t headingSteer_ = 0;
  bool headingKnown_ = false;
  float rpm_ = 0;
  float spin_ = 0;  // angular speed, radians per second
  bool grounded_ = false;
  WheelHit hit_;
};

// ---- the world ----------------------------------------------------------------------------

struct RaycastHit {
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* rigidBody() const { return collider ? collider->attachedRigidBody() : nullptr; }
};

enum class QueryTriggers { Ignore, Collide };

class PhysicsWorld : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // The nearest collider along a ray from `origin` in `direction`, within `maxDistance`.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               QueryTriggers triggers = QueryTriggers::Ignore);

  void physicsStep(float dt) override;

 private:
  friend class RigidBody;
  friend class Collider;
  friend class WheelCollider;
  struct Impl;

  void join(RigidBody& b);
  void leave(RigidBody& b);
  void join(Collider& c);
  void leave(Collider& c);
  void join(WheelCollider& w);
  void leave(WheelCollider& w);
  void markDirty(RigidBody& b);
  void markDirty(Collider& c);

  std::unique_ptr<Impl> impl_;
};

}  // namespace citybus
