/*
 * Runs the tree of scene objects: their poses, the memory of their components, and the order in
 * which lifecycle hooks are called. Each change of activity, parent or enabled state ends in
 * World::updateLive, which compares what a component should be with what it is and calls goLive or
 * goDead. A component that goes live for the first time waits in the start queue; runStarts calls
 * its start hook and then puts it in the lists that the per-frame walks visit. Destruction is
 * queued and carried out by flushDestroyed. Hooks may change the tree while it is being walked,
 * hence the Refs, holes and repeated checks.
 */
#include "platform/scene.h"

#include <algorithm>

#include "platform/clock.h"

namespace citybus {

// ---- Transform --------------------------------------------------------------------------

namespace {

// Where a point given in an object's own axes lies in the world, the object lying at `me`.
Vec3 pointIn(const WorldPose& me, Vec3 local) {
  // Scale comes first, then rotation, then the shift: with `me` at (10, 0, 0), unrotated and
  // scaled by 2, the local point (1, 0, 0) lies at (12, 0, 0).
  return me.position + me.rotation * scale(me.scale, local);
}

// The other way: a world point in the axes of an object lying at `me`.
Vec3 pointFrom(const WorldPose& me, Vec3 world) {
  // Undoes the steps of pointIn in reverse order. An axis scaled to 0 cannot be undone and gives 0
  // instead of an infinity.
  Vec3 v = me.rotation.inverse() * (world - me.position);
  Vec3 s = me.scale;
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

// Scales multiply axis by axis, so a rotated child of an unevenly scaled parent gets no skew.
WorldPose childPose(const WorldPose& up, const Transform& t) {
  return {pointIn(up, t.localPosition()), up.rotation * t.localRotation(),
          scale(up.scale, t.localScale())};
}

// Where an object lies in the world, found in one walk up its parents: the same sums as the
// walks for its position, rotation and scale one by one, each of which walks up again at every
// level for the others.
WorldPose worldPoseOf(const Transform& t) {
  SceneObject* p = t.object().parent();
  if (!p) return {t.localPosition(), t.localRotation(), t.localScale()};
  return childPose(worldPoseOf(p->transform()), t);
}

}  // namespace

Vec3 Transform::position() const {
  SceneObject* p = owner_.parent();
  if (!p) return localPosition_;
  return pointIn(worldPoseOf(p->transform()), localPosition_);
}

// Stores the local position that gives `pos` under the parent's present pose; if the parent moves
// later, the object moves with it.
void Transform::setPosition(Vec3 pos) {
  SceneObject* p = owner_.parent();
  localPosition_ = p ? p->transform().inverseTransformPoint(pos) : pos;
}

WorldPose Transform::worldPose() const { return worldPoseOf(*this); }

// For callers that already hold the parent's pose and so save the walk up. Null stands for no
// parent; the result is right only while the pose passed in is the parent's current one.
WorldPose Transform::worldPoseUnder(const WorldPose* parentPose) const {
  if (!parentPose) return {localPosition_, localRotation_, localScale_};
  return childPose(*parentPose, *this);
}

void Transform::setPositionUnder(const WorldPose* parentPose, Vec3 pos) {
  localPosition_ = parentPose ? pointFrom(*parentPose, pos) : pos;
}

void Transform::setRotationUnder(const WorldPose* parentPose, Quat q) {
  // Taking the parent's rotation off the left leaves the local part, as world = parent * local.
  // Normalizing keeps rounding errors from building up over repeated calls.
  localRotation_ = (parentPose ? parentPose->rotation.inverse() * q : q).normalized();
}

Quat Transform::rotation() const {
  SceneObject* p = owner_.parent();
  return p ? p->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(Quat q) {
  SceneObject* p = owner_.parent();
  localRotation_ = (p ? p->transform().rotation().inverse() * q : q).normalized();
}

Vec3 Transform::lossyScale() const {
  SceneObject* p = owner_.parent();
  return p ? scale(p->transform().lossyScale(), localScale_) : localScale_;
}

Vec3 Transform::transformPoint(Vec3 local) const { return pointIn(worldPoseOf(*this), local); }

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return pointFrom(worldPoseOf(*this), world);
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation stays as it is.
  if (dir.sqrLength() > 0) setRotation(Quat::lookRotation(dir, worldUp));
}

// ---- Component pools ---------------------------------------------------------------------

namespace detail {

namespace {
constexpr size_t kSlotsPerChunk = 64;
#if defined(__SANITIZE_ADDRESS__)
// With the address sanitizer on, each component gets its own heap block, so that a use after
// release is reported; a reused pool slot would hide it.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
}  // namespace

// A slot holds at least a pointer, because a free slot stores the link to the next one, and its
// size is rounded up to the alignment: 20 bytes aligned to 8 take 24. Starting with a "full" chunk
// makes the first allocation fetch a real one.
ComponentPool::ComponentPool(size_t size, size_t align)
    : slot_((std::max(size, sizeof(void*)) + align - 1) / align * align),
      align_(std::max(align, alignof(void*))),
      usedInChunk_(kSlotsPerChunk) {}

// Gives back raw memory only; no component destructor runs here, so the components must have ended
// before their pool does.
ComponentPool::~ComponentPool() {
  for (void* c : chunks_) ::operator delete(c, std::align_val_t(align_));
}

void* ComponentPool::allocate() {
  if (!kPooled) return ::operator new(slot_, std::align_val_t(align_));
  if (free_) {
    void* p = free_;
    // The first bytes of a free slot hold the address of the next free one. The slot released last
    // is handed out first, and a chunk is cut further only when no free slot is left.
    free_ = *static_cast<void**>(p);
    return p;
  }
  if (usedInChunk_ == kSlotsPerChunk) {
    chunks_.push_back(::operator new(slot_ * kSlotsPerChunk, std::align_val_t(align_)));
    usedInChunk_ = 0;
  }
  return static_cast<char*>(chunks_.back()) + slot_ * usedInChunk_++;
}

void ComponentPool::release(void* p) {
  if (!kPooled) {
    ::operator delete(p, std::align_val_t(align_));
    return;
  }
  *static_cast<void**>(p) = free_;
  free_ = p;
}

void ComponentDeleter::operator()(Component* c) const {
  // Type and world are read before `destroy`, since the component cannot be asked afterwards. The
  // slot goes back last, because release writes its link over the old contents.
  const TypeInfo& type = c->type();
  World& world = c->world();
  type.destroy(c);
  world.releaseComponent(type, c);
}

}  // namespace detail

// ---- Component --------------------------------------------------------------------------

Component::Component() : anchor_(std::make_shared<detail::Anchor>()) {
  anchor_->target = this;
}

// Whoever shares the anchor may outlive the component, and reads from the null target that it is
// gone.
Component::~Component() { anchor_->target = nullptr; }

Transform& Component::transform() const { return object_->transform(); }

void Component::refreshLive() {
  // A component not yet attached has no object; attach works out its live state later.
  if (object_) object_->world().updateLive(*this);
}

void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  refreshLive();
}

// ---- SceneObject ------------------------------------------------------------------------

SceneObject::SceneObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this),
      anchor_(std::make_shared<detail::Anchor>()) {
  anchor_->target = this;
}

SceneObject::~SceneObject() {
  // The target is cleared first, so that destructors run below no longer reach this object through
  // its anchor. Children go before the object's own components.
  anchor_->target = nullptr;
  children_.clear();
  components_.clear();
}

bool SceneObject::activeInHierarchy() const {
  // One inactive ancestor is enough to switch off the whole subtree, whatever the flags below it
  // say.
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // On a staged object only the flag changes; its hooks wait for World::adopt.
  if (!staged_) world_.refreshTree(*this);
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

// Null makes the object a root. With `keepWorldPose` the world position and rotation are kept, but
// the local scale is left alone, so the world scale may change under a scaled parent.
void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // never under its own descendant
  // Read before the move, because both are worked out through `parent_`.
  Vec3 pos = transform_.position();
  Quat rot = transform_.rotation();
  std::unique_ptr<SceneObject> self;
  auto& from = parent_ ? parent_->children_ : world_.roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  if (it != from.end()) {
    self = std::move(*it);
    from.erase(it);
  }
  parent_ = parent;
  // The top of a staged tree is owned by its builder and stands in no list, so `self` is empty and
  // only the parent pointer changes.
  if (self) (parent ? parent->children_ : world_.roots_).push_back(std::move(self));
  if (keepWorldPose) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
  }
  if (!staged_) world_.refreshTree(*this);
}

// Goes down one name per step: "a/b" is child "b" of the first child named "a". It does not go
// back to try a second "a". An empty path gives the object itself, and inactive children are found
// too.
SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* o = this;
  while (!path.empty() && o) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : o->children_)
      if (c->name_ == part) { next = c.get(); break; }
    o = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(o);
}

Component& SceneObject::addComponent(const TypeInfo& type) {
  void* slot = world_.allocateComponent(type);
  Component* made;
  try {
    made = type.create(slot);
  } catch (...) {
    // The constructor threw, so there is no component to destroy and only the slot is returned.
    world_.releaseComponent(type, slot);
    throw;
  }
  // Set before the pointer takes ownership, because ComponentDeleter needs the component's type
  // and world.
  made->object_ = this;
  made->type_ = &type;
  return attach(ComponentPtr(made), type);
}

Component& SceneObject::attach(ComponentPtr c, const TypeInfo& type) {
  Component& ref = *c;
  ref.object_ = this;
  ref.type_ = &type;
  hooks_ |= type.hooks;
  components_.push_back(std::move(c));
  // On an active object outside staging, the creation and enable hooks run before this returns;
  // the start hook waits for runStarts. Otherwise adopt or a later activation brings the component
  // to life.
  if (!staged_ && activeInHierarchy()) {
    if (!ref.created_) {
      // Marked before the hook is called, so that a refresh from inside the hook does not run it a
      // second time.
      ref.created_ = true;
      if (type.hooks & HookCreate) ref.onCreate();
    }
    if (ref.anchor()->target) world_.updateLive(ref);
  }
  return ref;
}

namespace {
// The object's combined hook mask rules out most objects without a loop. The count is read anew
// each round, since a hook may add components.
template <class F>
void sendTo(SceneObject& o, unsigned hook, F&& call) {
  if (!o.hasHook(hook)) return;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component& c = o.component(i);
    if (c.isLive() && (c.type().hooks & hook)) call(c);
  }
}
}  // namespace

void SceneObject::sendTriggerStay(Collider& other) {
  sendTo(*this, HookTriggerStay, [&](Component& c) { c.onTriggerStay(other); });
}
void SceneObject::sendTriggerExit(Collider& other) {
  sendTo(*this, HookTriggerExit, [&](Component& c) { c.onTriggerExit(other); });
}
void SceneObject::sendCollision(const Collision& collision) {
  sendTo(*this, HookCollision, [&](Component& c) { c.onCollision(collision); });
}
void SceneObject::sendPress() {
  sendTo(*this, HookPress, [](Component& c) { c.onPress(); });
}
void SceneObject::sendRelease() {
  sendTo(*this, HookRelease, [](Component& c) { c.onRelease(); });
}

// ---- World ------------------------------------------------------------------------------

World::World(Engine& engine, const GameClock& clock) : engine_(engine), clock_(clock) {}

// Goes on until the list is empty, so roots that hooks create on the way are destroyed as well.
World::~World() {
  while (!roots_.empty()) destroyNow(*roots_.back());
}

SceneObject& World::create(std::string name, SceneObject* parent) {
  auto o = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& ref = *o;
  ref.parent_ = parent;
  // An object made under a staged parent is staged too, so it stays asleep until the whole tree is
  // adopted.
  ref.staged_ = parent && parent->staged_;
  (parent ? parent->children_ : roots_).push_back(std::move(o));
  return ref;
}

// The parent pointer is set, but the parent's child list does not know the object until adopt;
// walks down from the parent do not meet it.
std::unique_ptr<SceneObject> World::createStaged(std::string name, SceneObject* parent) {
  auto o = std::make_unique<SceneObject>(*this, std::move(name));
  o->staged_ = true;
  o->parent_ = parent;
  return o;
}

SceneObject& World::adopt(std::unique_ptr<SceneObject> staged) {
  SceneObject& ref = *staged;
  std::vector<std::unique_ptr<SceneObject>> one;
  one.push_back(std::move(staged));
  adopt(std::move(one));
  return ref;
}

void World::adopt(std::vector<std::unique_ptr<SceneObject>> staged) {
  std::vector<SceneObject*> adopted;
  for (auto& o : staged) {
    SceneObject* raw = o.get();
    if (raw->parent_) {
      raw->parent_->children_.push_back(std::move(o));
    } else {
      roots_.push_back(std::move(o));
    }
    adopted.push_back(raw);
  }
  // Clear the staged mark on every built object before any hook runs, so that hooks see a
  // complete, ordinary tree.
  std::vector<SceneObject*> stack(adopted.begin(), adopted.end());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->staged_ = false;
    for (auto& c : o->children_) stack.push_back(c.get());
  }
  // Trees are woken one after another: the first has had its creation and enable hooks before the
  // creation hooks of the second run. All of them are already linked in by then.
  for (SceneObject* o : adopted) refreshTree(*o);
}

// The components of a subtree, parents before children, held by Refs because hooks run while
// the list is walked may destroy some of them.
std::vector<Ref<Component>> World::componentsOf(SceneObject& top) {
  std::vector<Ref<Component>> order;
  std::vector<SceneObject*> stack{&top};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (auto& c : o->components_) order.emplace_back(c.get());
    // Pushed in reverse, so that they come off the stack in order: for children A and B, A and
    // everything under it is listed before B.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  return order;
}

// Creation hooks for the whole subtree first (parents first), then enable and start queueing,
// so that every creation hook has run before any component of the tree is enabled.
void World::refreshTree(SceneObject& top) {
  std::vector<Ref<Component>> order = componentsOf(top);
  for (auto& r : order) {
    Component* c = r.get();
    // Checked for each component in turn, because the hooks of earlier ones may have destroyed it
    // or switched its object off.
    if (!c || c->created_ || c->object_->staged_ || !c->object_->activeInHierarchy()) continue;
    c->created_ = true;
    if (c->type_->hooks & HookCreate) c->onCreate();
  }
  for (auto& r : order)
    if (Component* c = r.get()) updateLive(*c);
}

// Live means not staged, active up to the root, and enabled. The creation hook asks only for the
// first two, so a disabled component on an active object is still created.
void World::updateLive(Component& c) {
  SceneObject& o = *c.object_;
  bool active = !o.staged_ && o.activeInHierarchy();
  if (active && !c.created_) {
    c.created_ = true;
    if (c.type_->hooks & HookCreate) c.onCreate();
    if (!c.anchor()->target) return;
    // Asked again because the creation hook may have switched the object off.
    active = o.activeInHierarchy();
  }
  bool should = active && c.enabledSelf();
  if (should && !c.live_) goLive(c);
  else if (!should && c.live_) goDead(c);
}

namespace {
// The list numbers are cast to World::List and index `slots_` and `lists_`, so they must agree
// with that type.
struct ListHook { int list; unsigned hook; };
constexpr ListHook kListHooks[] = {
    {0, HookFrame}, {1, HookPhysicsStep}, {2, HookLateFrame}, {3, HookOverlay},
    {4, HookInverseKinematics}};
}  // namespace

void World::goLive(Component& c) {
  c.live_ = true;
  if (c.type_->hooks & HookEnable) c.onEnable();
  // The enable hook may have disabled the component again; it must then stay out of the lists and
  // the start queue.
  if (!c.live_) return;
  if (c.started_) {
    for (auto [l, hook] : kListHooks)
      if (c.type_->hooks & hook) listAdd(static_cast<List>(l), c);
  } else if (!c.startQueued_) {
    // The mark keeps a component that is switched off and on before its start from being queued
    // twice.
    c.startQueued_ = true;
    startQueue_.emplace_back(&c);
  }
}

void World::goDead(Component& c) {
  c.live_ = false;
  // It leaves the lists before its disable hook runs. A waiting start entry stays in the queue,
  // and runStarts skips it.
  for (auto [l, hook] : kListHooks)
    if (c.slots_[l] >= 0) listRemove(static_cast<List>(l), c);
  if (c.type_->hooks & HookDisable) c.onDisable();
}

void World::listAdd(List l, Component& c) {
  // A slot of 0 or more is the component's index in that list, a negative one means it is not in
  // it. This makes adding twice harmless, as when a start hook turns its component off and on.
  if (c.slots_[l] >= 0) return;
  c.slots_[l] = static_cast<int>(lists_[l].items.size());
  lists_[l].items.push_back(&c);
}

void World::listRemove(List l, Component& c) {
  HookList& list = lists_[l];
  // Leaves a hole instead of erasing, so that a walk in progress and the slots stored in other
  // components stay right.
  list.items[c.slots_[l]] = nullptr;
  c.slots_[l] = -1;
  list.holes = true;
}

// Closes the holes and keeps the order: [A, null, B] becomes [A, B], and B's slot goes from 2 to
// 1. Must not run during a walk, whose index would then skip entries.
void World::compact(List l) {
  HookList& list = lists_[l];
  size_t out = 0;
  for (Component* c : list.items) {
    if (!c) continue;
    c->slots_[l] = static_cast<int>(out);
    list.items[out++] = c;
  }
  list.items.resize(out);
  list.holes = false;
}

// The length is fixed at the start, so components added by a hook wait for the next walk, while
// removed ones are skipped as holes. Walks of one list may nest; only the outermost compacts it.
template <class F>
void World::walk(List l, F&& call) {
  HookList& list = lists_[l];
  ++list.walking;
  size_t n = list.items.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = list.items[i]) call(*c);
  --list.walking;
  if (list.walking == 0 && list.holes) compact(l);
}

void World::runStarts() {
  if (startQueue_.empty()) return;
  std::vector<Ref<Component>> queue;
  // Takes the queue away first: components that go live during these start hooks are started by
  // the next call.
  queue.swap(startQueue_);
  for (auto& r : queue) {
    Component* c = r.get();
    if (!c) continue;
    c->startQueued_ = false;
    // A component that is off by now stays unstarted, and with its mark cleared it is queued again
    // when it next goes live.
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    if (c->type_->hooks & HookStart) c->onStart();
    // The start hook may have destroyed or disabled it. If disabled, it counts as started, so
    // goLive later puts it straight into the lists.
    if (!r.get() || !c->live_) continue;
    for (auto [l, hook] : kListHooks)
      if (c->type_->hooks & hook) listAdd(static_cast<List>(l), *c);
  }
}

void World::runPhysicsStepHooks() { walk(PhysicsList, [](Component& c) { c.onPhysicsStep(); }); }
void World::runFrameHooks() { walk(FrameList, [](Component& c) { c.onFrame(); }); }
void World::runLateFrameHooks() { walk(LateList, [](Component& c) { c.onLateFrame(); }); }
void World::runOverlayHooks() { walk(OverlayList, [](Component& c) { c.onOverlay(); }); }
void World::runInverseKinematicsHooks() {
  walk(IkList, [](Component& c) { c.onInverseKinematics(); });
}

// Takes a single hook and gives 0 for one without a list. Components still waiting for their start
// are not counted, and holes are left out.
size_t World::liveCount(unsigned hook) const {
  for (auto [l, h] : kListHooks)
    if (h == hook) {
      size_t n = 0;
      for (Component* c : lists_[l].items) n += c != nullptr;
      return n;
    }
  return 0;
}

void World::destroy(SceneObject& object) {
  if (object.destroyMarked_) return;
  object.destroyMarked_ = true;
  destroyQueue_.emplace_back(&object);
}

// Needs no mark against queueing twice: the second entry finds its Ref empty once the first has
// been dealt with.
void World::destroy(Component& component) { destroyComponentQueue_.emplace_back(&component); }

// Marks the root, because destroyAllButKept looks at roots alone; the whole tree around the object
// survives with it.
void World::keepAcrossLoads(SceneObject& object) { object.root().survives_ = true; }

// Roots destroyed here leave holes, closed in one pass at the end: many short-lived roots
// (skid marks) would otherwise each shift the whole list down.
void World::flushDestroyed() {
  if (destroyQueue_.empty() && destroyComponentQueue_.empty()) return;
  flushing_ = true;
  // Hooks run here may queue more destruction, so rounds repeat until both queues are empty.
  // Swapping lets them add to one list while the other is walked, and reuses the memory of both.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    flushComponents_.swap(destroyComponentQueue_);
    for (auto& r : flushComponents_)
      if (Component* c = r.get()) destroyComponentNow(*c);
    flushComponents_.clear();
    flushObjects_.swap(destroyQueue_);
    for (auto& r : flushObjects_)
      if (SceneObject* o = r.get()) destroyNow(*o);
    flushObjects_.clear();
  }
  flushing_ = false;
  if (rootHoles_) std::erase_if(roots_, [](const auto& r) { return !r; });
  rootHoles_ = false;
}

void World::destroyAllButKept() {
  // Collected first, because destroying a root changes `roots_`, and its hooks may destroy others
  // on the list.
  std::vector<Ref<SceneObject>> doomed;
  for (auto& r : roots_)
    if (!r->survives_) doomed.emplace_back(r.get());
  for (auto& r : doomed)
    if (SceneObject* o = r.get()) destroyNow(*o);
}

void* World::allocateComponent(const TypeInfo& type) {
  // Pools are made on first use and held by pointer, so they stay in place when this vector grows.
  if (pools_.size() <= type.index) pools_.resize(type.index + 1);
  auto& pool = pools_[type.index];
  if (!pool) pool = std::make_unique<detail::ComponentPool>(type.size, type.align);
  return pool->allocate();
}

void World::releaseComponent(const TypeInfo& type, void* slot) { pools_[type.index]->release(slot); }

void World::destroyComponentNow(Component& c) {
  if (c.live_) goDead(c);
  if (c.created_ && (c.type_->hooks & HookDestroy)) c.onDestroy();
  SceneObject& o = *c.object_;
  auto it = std::find_if(o.components_.begin(), o.components_.end(),
                         [&](auto& p) { return p.get() == &c; });
  if (it == o.components_.end()) return;
  // Held until the function ends, so the destructor runs when the component list and the hook mask
  // no longer include it.
  ComponentPtr doomed = std::move(*it);
  o.components_.erase(it);
  // Rebuilt from the rest, since another component may need the same bits.
  o.hooks_ = 0;
  for (auto& other : o.components_) o.hooks_ |= other->type_->hooks;
}

void World::destroyNow(SceneObject& top) {
  // Disable hooks run for the whole tree before the first destroy hook. Should one of them already
  // have destroyed `top`, this Ref is empty and nothing is left to detach.
  Ref<SceneObject> keep(&top);
  std::vector<Ref<Component>> order = componentsOf(top);
  for (auto& r : order)
    if (Component* c = r.get(); c && c->live_) goDead(*c);
  for (auto& r : order)
    if (Component* c = r.get(); c && c->created_ && (c->type_->hooks & HookDestroy)) c->onDestroy();
  if (keep) detach(top);
}

void World::detach(SceneObject& o) {
  auto& from = o.parent_ ? o.parent_->children_ : roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == &o; });
  if (it == from.end()) return;
  std::unique_ptr<SceneObject> doomed = std::move(*it);
  // Only `roots_` may hold holes, and its lookups test for null; walks over children do not, so a
  // child is erased at once.
  if (flushing_ && &from == &roots_)
    rootHoles_ = true;
  else
    from.erase(it);
}

namespace {
// Goes depth first, a parent before its children, and passes over everything below an inactive
// object.
SceneObject* findByName(SceneObject& o, std::string_view name) {
  if (!o.activeSelf()) return nullptr;
  if (o.name() == name) return &o;
  for (size_t i = 0; i < o.childCount(); ++i)
    if (SceneObject* f = findByName(o.child(i), name)) return f;
  return nullptr;
}

void findByTag(SceneObject& o, std::string_view tag, bool first, std::vector<SceneObject*>& out) {
  if (!o.activeSelf()) return;
  if (o.tag() == tag) {
    out.push_back(&o);
    if (first) return;
  }
  for (size_t i = 0; i < o.childCount(); ++i) {
    findByTag(o.child(i), tag, first, out);
    if (first && !out.empty()) return;
  }
}
}  // namespace

// With a slash, the first part names an active root and the rest is a path below it; without one,
// active objects at every depth are searched.
SceneObject* World::find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (const auto& r : roots_) {
      if (!r || r->name() != rootName || !r->activeSelf()) continue;
      SceneObject* f = r->findChild(nameOrPath.substr(slash + 1));
      // findChild ignores activity, so it is checked here; on failure the next root of the same
      // name gets its turn.
      if (f && f->activeInHierarchy()) return f;
    }
    return nullptr;
  }
  for (const auto& r : roots_)
    if (SceneObject* f = r ? findByName(*r, nameOrPath) : nullptr) return f;
  return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_) {
    if (r) findByTag(*r, tag, true, out);
    // Stops at the first root with a match, so the result is the first in tree order.
    if (!out.empty()) return out.front();
  }
  return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_)
    if (r) findByTag(*r, tag, false, out);
  return out;
}

}  // namespace citybus
