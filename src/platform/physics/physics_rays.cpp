// Rays for solids: the world's lists of solid and of moving objects (and the passes of Bullet's
// step that are narrowed to what this world holds), and each object's ray
// test as Bullet's own would find it, made cheaper for the two shapes every wheel's ray meets
// each step: the ground plane, whose two triangles go straight to the triangle test, and the
// city's static compound, whose tree of boxes is walked only when boxes lie near the ray
// (physics_clearance.cpp).

#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/physics_internal.h"

namespace citybus::detail {

namespace {

// Bullet meets a plane through two triangles it makes round the ray's bounds, each tested by
// its triangle ray callback. Making the same triangles here and handing them to that callback
// gives the same hit without the shape's virtual calls and the ray test's set-up around them.
class PlaneRay : public btTriangleRaycastCallback {
 public:
  PlaneRay(const btCollisionObject& o, RayCallback& ray) : PlaneRay(o, ray, o.getWorldTransform().inverse()) {}

  void run() {
    const auto& plane = static_cast<const btStaticPlaneShape&>(*object_.getCollisionShape());
    const btVector3& n = plane.getPlaneNormal();
    btVector3 lo = m_from, hi = m_from;
    lo.setMin(m_to);
    hi.setMax(m_to);
    btVector3 halfExtents = (hi - lo) * btScalar(0.5);
    btScalar radius = halfExtents.length();
    btVector3 center = (hi + lo) * btScalar(0.5);
    btVector3 t0, t1;
    btPlaneSpace1(n, t0, t1);
    btVector3 projected = center - (n.dot(center) - plane.getPlaneConstant()) * n;
    btVector3 triangle[3];
    triangle[0] = projected + t0 * radius + t1 * radius;
    triangle[1] = projected + t0 * radius - t1 * radius;
    triangle[2] = projected - t0 * radius - t1 * radius;
    processTriangle(triangle, 0, 0);
    triangle[0] = projected - t0 * radius - t1 * radius;
    triangle[1] = projected - t0 * radius + t1 * radius;
    triangle[2] = projected + t0 * radius + t1 * radius;
    processTriangle(triangle, 0, 1);
  }

  btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int index) override {
    btCollisionWorld::LocalShapeInfo shape{part, index};
    btVector3 worldNormal = object_.getWorldTransform().getBasis() * normal;
    btCollisionWorld::LocalRayResult result(&object_, &shape, worldNormal, fraction);
    return ray_.addSingleResult(result, true);
  }

 private:
  PlaneRay(const btCollisionObject& o, RayCallback& ray, const btTransform& toPlane)
      : btTriangleRaycastCallback(toPlane * ray.m_rayFromWorld, toPlane * ray.m_rayToWorld, ray.m_flags),
        object_(o), ray_(ray) {
    m_hitFraction = ray.m_closestHitFraction;
  }

  const btCollisionObject& object_;
  RayCallback& ray_;
};

}  // namespace

// Bullet may add a body through its own addCollisionObject, so a second add is no news.
void DynamicsWorld::addSolid(btCollisionObject* o, int group) {
  if (group & kSolids && std::find(solids_.begin(), solids_.end(), o) == solids_.end())
    solids_.push_back(o);
}

// Removing an object moves the world's last one into its place, so the list is made again.
void DynamicsWorld::listMoving() {
  moving_.clear();
  for (int i = 0; i < m_collisionObjects.size(); ++i)
    if (!m_collisionObjects[i]->isStaticObject()) moving_.push_back(m_collisionObjects[i]);
}

void DynamicsWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  addSolid(o, group);
  listMoving();
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  addSolid(body, group);
  listMoving();
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* o) {
  std::erase(solids_, o);
  regions_.forget(o);
  btDiscreteDynamicsWorld::removeCollisionObject(o);
  listMoving();
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  std::erase(solids_, body);
  btDiscreteDynamicsWorld::removeRigidBody(body);
  listMoving();
}

void DynamicsWorld::updateAabbs() {
  if (getForceUpdateAllAabbs()) return btDiscreteDynamicsWorld::updateAabbs();
  for (btCollisionObject* o : moving_)
    if (o->isActive()) updateSingleAabb(o);
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
      return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
}

// As rayTest does for each object the broadphase finds along the ray; an object the ray does
// not reach finds nothing in its own test.
void DynamicsWorld::solidRayTest(RayCallback& ray) {
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ray.m_rayFromWorld);
  to.setOrigin(ray.m_rayToWorld);
  btVector3 lo = ray.m_rayFromWorld, hi = ray.m_rayFromWorld;
  lo.setMin(ray.m_rayToWorld);
  hi.setMax(ray.m_rayToWorld);
  // Bullet's tree test of a ray against boxes rounds its sums; a region this much wider than
  // the ray covers whatever that rounding lets it reach.
  btScalar slack = roundingSlack(lo, hi);
  btVector3 margin(slack, slack, slack);
  for (btCollisionObject* o : solids_) {
    if (ray.m_closestHitFraction == 0) return;
    if (!ray.needsCollision(o->getBroadphaseHandle())) continue;
    int type = o->getCollisionShape()->getShapeType();
    if (type == STATIC_PLANE_PROXYTYPE && ray.m_flags == 0) {
      PlaneRay(*o, ray).run();
      continue;
    }
    // Beside the ray's own bounds, a region round it: across more than up and down, since a
    // wheel's next rays lie beside this one.
    if (type == COMPOUND_SHAPE_PROXYTYPE && o->isStaticObject() &&
        regions_.clear(*o, lo - margin, hi + margin,
                       {btVector3(1, 0.25f, 1), btVector3(3, 0.25f, 3), btVector3(8, 0.25f, 8)}))
      continue;
    rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), ray);
  }
}

}  // namespace citybus::detail
