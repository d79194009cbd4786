// Rays for solids: the world's lists of solid and of moving objects, and each object's ray test as Bullet's
// own would find it, made cheaper for the two shapes every wheel's ray meets each step: the
// ground plane, worked out directly, and the city's static compound, whose tree of boxes is
// walked only when boxes lie near the ray (physics_clearance.cpp).

#include <algorithm>
#include <cmath>

#include "platform/physics_internal.h"

namespace citybus::detail {

namespace {

// Bullet meets a plane through two triangles it makes round the ray's bounds, each tested as a
// triangle mesh's would be. The same triangles and the same sums, in the same order, give the
// same hit without the shape's virtual calls and the ray test's set-up around them.
class PlaneRay {
 public:
  PlaneRay(const btCollisionObject& o, RayCallback& ray) : object_(o), ray_(ray) {
    btTransform toLocal = o.getWorldTransform().inverse();
    from_ = toLocal * ray.m_rayFromWorld;
    to_ = toLocal * ray.m_rayToWorld;
    fraction_ = ray.m_closestHitFraction;
  }

  void run() {
    const auto& plane = static_cast<const btStaticPlaneShape&>(*object_.getCollisionShape());
    const btVector3& n = plane.getPlaneNormal();
    btVector3 lo = from_, hi = from_;
    lo.setMin(to_);
    hi.setMax(to_);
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
    meet(triangle, 0);
    triangle[0] = projected - t0 * radius - t1 * radius;
    triangle[1] = projected - t0 * radius + t1 * radius;
    triangle[2] = projected + t0 * radius + t1 * radius;
    meet(triangle, 1);
  }

 private:
  // A hit nearer than the nearest so far is reported with the triangle's normal facing the
  // ray's start; one within a small tolerance of the triangle's edges counts.
  void meet(const btVector3* t, int index) {
    btVector3 v10 = t[1] - t[0];
    btVector3 v20 = t[2] - t[0];
    btVector3 normal = v10.cross(v20);
    const btScalar dist = t[0].dot(normal);
    btScalar distA = normal.dot(from_);
    distA -= dist;
    btScalar distB = normal.dot(to_);
    distB -= dist;
    if (distA * distB >= btScalar(0)) return;
    const btScalar distance = distA / (distA - distB);
    if (!(distance < fraction_)) return;
    btScalar tolerance = normal.length2();
    tolerance *= btScalar(-0.0001);
    btVector3 point;
    point.setInterpolate3(from_, to_, distance);
    btVector3 v0p = t[0] - point;
    btVector3 v1p = t[1] - point;
    if (btScalar(v0p.cross(v1p).dot(normal)) < tolerance) return;
    btVector3 v2p = t[2] - point;
    if (btScalar(v1p.cross(v2p).dot(normal)) < tolerance) return;
    if (btScalar(v2p.cross(v0p).dot(normal)) < tolerance) return;
    normal.normalize();
    if (distA <= btScalar(0)) normal = -normal;
    btCollisionWorld::LocalShapeInfo shape{0, index};
    btCollisionWorld::LocalRayResult result(&object_, &shape,
                                            object_.getWorldTransform().getBasis() * normal, distance);
    fraction_ = ray_.addSingleResult(result, true);
  }

  const btCollisionObject& object_;
  RayCallback& ray_;
  btVector3 from_, to_;
  btScalar fraction_;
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
  btVector3 extent = lo.absolute();
  extent.setMax(hi.absolute());
  btScalar slack = btScalar(0.05) + btScalar(1e-5) * extent[extent.maxAxis()];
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
                       {btVector3(8, 0.25f, 8), btVector3(3, 0.25f, 3), btVector3(1, 0.25f, 1)}))
      continue;
    rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), ray);
  }
}

}  // namespace citybus::detail
