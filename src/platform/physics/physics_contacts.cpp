// Contacts: which trigger volumes hold which colliders and which solids touch, step to step,
// and the trigger and collision reports sent to the objects.

#include <algorithm>
#include <iterator>

#include "platform/physics_internal.h"

namespace citybus::detail {

namespace {

// Solid shapes closer than this count as touching, so that resting contact does not flicker.
constexpr float kTouchDistance = 0.01f;

}  // namespace

void ContactTracker::collect(btDispatcher& dispatcher, const std::vector<ColliderPair>& zoneOverlaps) {
  nextTriggers_.assign(zoneOverlaps.begin(), zoneOverlaps.end());
  contacts_.clear();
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
      if (trigger ? d >= 0 : d > kTouchDistance) continue;
      ColliderState* a = colliderAt(o0, p.m_index0);
      ColliderState* b = colliderAt(o1, p.m_index1);
      if (!a || !b || a == b || (a->home && a->home == b->home)) continue;
      Pair key = a->id < b->id ? Pair{a->id, b->id} : Pair{b->id, a->id};
      if (trigger) {
        nextTriggers_.push_back(key);
        break;
      }
      btVector3 normal = key.a == a->id ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
      contacts_.push_back(
          {key, {vec((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f), vec(normal), d}});
    }
  }
  std::sort(nextTriggers_.begin(), nextTriggers_.end());
  nextTriggers_.erase(std::unique(nextTriggers_.begin(), nextTriggers_.end()), nextTriggers_.end());
  std::stable_sort(contacts_.begin(), contacts_.end(),
                   [](const Contact& x, const Contact& y) { return x.pair < y.pair; });
  nextTouches_.clear();
  for (const Contact& c : contacts_)
    if (nextTouches_.empty() || nextTouches_.back() != c.pair) nextTouches_.push_back(c.pair);
}

// Calls `send(object, other)` for the object of collider `to` and then for the object of its
// rigid body, if that is another one; stops when either collider has left meanwhile.
template <class Send>
void ContactTracker::notify(uint64_t to, uint64_t other, Send&& send) const {
  ColliderState* s = colliders_.find(to);
  ColliderState* o = colliders_.find(other);
  if (!s || !o) return;
  uint64_t removals = colliders_.removals();
  send(s->owner.object(), o->owner);
  if (colliders_.removals() != removals) {
    s = colliders_.find(to);
    o = colliders_.find(other);
  }
  if (!s || !o || !s->home || &s->home->owner.object() == &s->owner.object()) return;
  send(s->home->owner.object(), o->owner);
}

void ContactTracker::report() {
  exits_.clear();
  std::set_difference(triggerPairs_.begin(), triggerPairs_.end(), nextTriggers_.begin(),
                      nextTriggers_.end(), std::back_inserter(exits_));
  touches_.clear();
  std::set_difference(nextTouches_.begin(), nextTouches_.end(), touchPairs_.begin(),
                      touchPairs_.end(), std::back_inserter(touches_));
  triggerPairs_.swap(nextTriggers_);
  touchPairs_.swap(nextTouches_);
  stays_.assign(triggerPairs_.begin(), triggerPairs_.end());

  auto exit = [](SceneObject& o, Collider& other) { o.sendTriggerExit(other); };
  auto stay = [](SceneObject& o, Collider& other) { o.sendTriggerStay(other); };
  for (const Pair& p : exits_) {
    notify(p.a, p.b, exit);
    notify(p.b, p.a, exit);
  }
  // A pair may end in an earlier handler of the same step (only when a collider leaves); it is
  // then no longer reported.
  uint64_t removals = colliders_.removals();
  auto present = [&](const std::vector<Pair>& v, const Pair& p) {
    return colliders_.removals() == removals || std::binary_search(v.begin(), v.end(), p);
  };
  for (const Pair& p : stays_) {
    if (present(triggerPairs_, p)) notify(p.a, p.b, stay);
    if (present(triggerPairs_, p)) notify(p.b, p.a, stay);
  }
  for (const Pair& p : touches_) reportCollision(p);
}

// Each side of a pair that began to touch hears of it, with the contact points from its side.
void ContactTracker::reportCollision(const Pair& p) {
  const auto range = std::equal_range(contacts_.begin(), contacts_.end(), Contact{p, {}},
                                      [](const Contact& x, const Contact& y) { return x.pair < y.pair; });
  for (int side = 0; side < 2; ++side) {
    if (!std::binary_search(touchPairs_.begin(), touchPairs_.end(), p)) break;
    uint64_t self = side == 0 ? p.a : p.b;
    uint64_t other = side == 0 ? p.b : p.a;
    notify(self, other, [&](SceneObject& o, Collider& otherCollider) {
      points_.clear();
      for (auto it = range.first; it != range.second; ++it) {
        ContactPoint cp = it->point;
        if (side == 1) cp.normal = -cp.normal;
        points_.push_back(cp);
      }
      Collision collision;
      collision.thisCollider = &colliders_.find(self)->owner;
      collision.collider = &otherCollider;
      collision.contacts = points_;
      o.sendCollision(collision);
    });
  }
}

void ContactTracker::forget(uint64_t id, std::vector<uint64_t>& others) {
  auto involves = [id](const Pair& p) { return p.a == id || p.b == id; };
  for (const Pair& p : triggerPairs_)
    if (involves(p)) others.push_back(p.a == id ? p.b : p.a);
  // Whatever rested on it must notice that it is gone.
  for (const Pair& p : touchPairs_)
    if (involves(p))
      if (ColliderState* o = colliders_.find(p.a == id ? p.b : p.a); o && o->home && o->home->inWorld)
        o->home->body->activate(true);
  std::erase_if(triggerPairs_, involves);
  std::erase_if(touchPairs_, involves);
}

void ContactTracker::sendExits(const std::vector<uint64_t>& others, Collider& leaving) const {
  for (uint64_t other : others) {
    ColliderState* o = colliders_.find(other);
    if (!o) continue;
    SceneObject* target = &o->owner.object();
    target->sendTriggerExit(leaving);
    o = colliders_.find(other);
    if (o && o->home && &o->home->owner.object() != target)
      o->home->owner.object().sendTriggerExit(leaving);
  }
}

}  // namespace citybus::detail
