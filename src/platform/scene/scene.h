#pragma once
// Scene objects, their transforms and components, and the world that holds them.
//
// Lifecycle: a component's creation and enable hooks run when its object is (or first becomes)
// active in the hierarchy; its start hook runs at the beginning of the next frame, before its
// first per-frame hook. Objects loaded from a file run their creation hooks, parents first,
// only after the whole file is built and its references resolved. Destruction is marked during
// a frame and carried out at its end; a Ref to a destroyed target reads as empty.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/registry.h"

namespace citybus {

class Engine;
class World;

namespace detail {
// Components of one type are kept together in chunks, so that the frame loop walks memory
// that lies close together. Each world has its own pools, so that worlds on different threads
// share nothing. Sanitizer builds use the ordinary heap, to keep its checks.
class ComponentPool {
 public:
  ComponentPool(size_t size, size_t align);
  ~ComponentPool();
  ComponentPool(const ComponentPool&) = delete;
  ComponentPool& operator=(const ComponentPool&) = delete;
  void* allocate();
  void release(void* p);

 private:
  size_t slot_;
  size_t align_;
  size_t usedInChunk_;
  std::vector<void*> chunks_;
  void* free_ = nullptr;
};

// Ends a component and gives its slot back to its world's pool.
struct ComponentDeleter {
  void operator()(Component* c) const;
};
}  // namespace detail

using ComponentPtr = std::unique_ptr<Component, detail::ComponentDeleter>;

class SceneObject;
class Collider;
struct Collision;
class GameClock;

// Where an object lies in the world: position, rotation and scale, found together.
struct WorldPose {
  Vec3 position;
  Quat rotation;
  Vec3 scale = Vec3::one();
};

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) { localRotation_ = q.normalized(); }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 degrees) { localRotation_ = Quat::euler(degrees); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  void lookAt(Vec3 target, Vec3 worldUp = Vec3::up());
  void translate(Vec3 worldOffset) { setPosition(position() + worldOffset); }
  // Turns by Euler angles about the object's own axes.
  void rotate(Vec3 degrees) { setLocalRotation(localRotation_ * Quat::euler(degrees)); }

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  // position(), rotation() and lossyScale() at once, from one walk up the parents.
  WorldPose worldPose() const;
  // For code that reads and writes several objects down one chain: the same as worldPose(),
  // setPosition() and setRotation(), given the world pose of this object's parent (null for a
  // root) rather than walking up to find it. The same sums, so the same results.
  WorldPose worldPoseUnder(const WorldPose* parentPose) const;
  void setPositionUnder(const WorldPose* parentPose, Vec3 p);
  void setRotationUnder(const WorldPose* parentPose, Quat q);
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

  SceneObject& object() const { return owner_; }

 private:
  SceneObject& owner_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  const TypeInfo& type() const { return *type_; }
  Engine& engine() const;
  World& world() const;
  const GameClock& clock() const;

  // Whether the hooks of this component currently run: its object is active in the
  // hierarchy and, for a Behaviour, it is enabled.
  bool isLive() const { return live_; }

  template <class T> T* getComponent() const;

  // Hooks; the frame loop calls only those a type overrides. Each says when it runs, what
  // already exists and what may be gone.
  //
  // Once, when its object first is active in the hierarchy. Made in code: the components added
  // before it exist. Loaded from a file: every object and component of the load exists and its
  // references are resolved; parents create before children.
  virtual void onCreate() {}
  // After creation and each time the component goes live again (switched on, or its object
  // activated). Not yet started on the first time.
  virtual void onEnable() {}
  // Once, at the start of the first frame after it went live, before its first frame hook;
  // everything created with it has run its create and enable hooks.
  virtual void onStart() {}
  // Every frame while live, after the frame's physics steps; clock().deltaTime() is the scaled
  // frame time (0 at time scale 0).
  virtual void onFrame() {}
  // Every physics step of 0.02 s of game time while live (none at time scale 0), before the
  // physics world steps, so forces set here act in that step.
  virtual void onPhysicsStep() {}
  // Every frame while live, after every frame hook and the delayed calls and routines due.
  virtual void onLateFrame() {}
  // When it stops being live (switched off, its object deactivated, or before destruction).
  // Other components of its object may already be disabled.
  virtual void onDisable() {}
  // Once, at the end of the frame its destruction was marked in (or when its world ends), after
  // its disable hook; other components of its object may already be destroyed, and Refs to it
  // read empty from now on.
  virtual void onDestroy() {}
  // Every physics step while a trigger volume of this object overlaps `other` (physics.h);
  // `other` is valid for this call only.
  virtual void onTriggerStay(Collider& other) {}
  // Once when they stop overlapping, also when either is switched off or destroyed: then only
  // the remaining side hears it. `other` is valid for this call only and may be dying.
  virtual void onTriggerExit(Collider& other) {}
  // In the physics step in which a solid collider of this object begins to touch another;
  // `collision` lives for this call only (physics.h).
  virtual void onCollision(const Collision& collision) {}
  // Every frame while live, last of the hooks (after inverse kinematics): draws this frame's
  // immediate-mode labels and buttons (the Overlay).
  virtual void onOverlay() {}
  // Every frame while live, after the late frame hooks: sets this frame's inverse-kinematics
  // goals, which the animation system applies after every component has set its own.
  virtual void onInverseKinematics() {}
  // A press landed on this object's interface element, between frames, after the element's
  // button or toggle ran its bindings; not heard when those hid or destroyed the element.
  virtual void onPress() {}
  // That press ended, wherever the pointer was; the element may have been hidden meanwhile.
  virtual void onRelease() {}

  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }

 protected:
  virtual bool enabledSelf() const { return true; }
  void refreshLive();

 private:
  friend class SceneObject;
  friend class World;
  template <class T> friend const TypeInfo& typeInfo();

  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<detail::Anchor> anchor_;
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;
  bool startQueued_ = false;
  int slots_[5] = {-1, -1, -1, -1, -1};  // position in each per-frame hook list
};

// A component that can be switched off on its own.
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);

 protected:
  bool enabledSelf() const override { return enabled_; }

 private:
  bool enabled_ = true;
};

class SceneObject {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return world_; }

  SceneObject* parent() const { return parent_; }
  // Moves this object under `parent` (null: to the roots), keeping its world pose if asked.
  void setParent(SceneObject* parent, bool keepWorldPose = true);
  size_t childCount() const { return children_.size(); }
  SceneObject& child(size_t i) const { return *children_[i]; }
  // A direct child by name, or a descendant by a path such as "Body/Wheel".
  SceneObject* findChild(std::string_view path) const;
  SceneObject& root();

  template <class T, class... Args>
  T& addComponent(Args&&... args);
  template <class T> T* getComponent() const;
  template <class T> std::vector<T*> getComponents() const;
  // Searches this object, then its children depth first (active ones unless asked).
  template <class T> T* getComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  // Searches this object, then its parents.
  template <class T> T* getComponentInParent(bool includeInactive = false) const;
  size_t componentCount() const { return components_.size(); }
  Component& component(size_t i) const { return *components_[i]; }
  // Adds a component of a type known only by its registration.
  Component& addComponent(const TypeInfo& type);

  // Whether any component here overrides one of the hooks in `mask`.
  bool hasHook(unsigned mask) const { return (hooks_ & mask) != 0; }
  // Calls a contact or pointer hook on every live component that has it.
  void sendTriggerStay(Collider& other);
  void sendTriggerExit(Collider& other);
  void sendCollision(const Collision& collision);
  void sendPress();
  void sendRelease();

  bool isDestroyed() const { return destroyMarked_; }
  bool survivesSceneLoad() const { return survives_; }

  const std::shared_ptr<detail::Anchor>& anchor() const { return anchor_; }

 private:
  friend class World;
  friend class Component;
  friend class Behaviour;

  Component& attach(ComponentPtr c, const TypeInfo& type);
  template <class T> void collect(bool includeInactive, bool first, std::vector<T*>& out) const;

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool destroyMarked_ = false;
  bool survives_ = false;
  bool staged_ = false;  // being built from a file; no hooks yet
  unsigned hooks_ = 0;
  SceneObject* parent_ = nullptr;
  Transform transform_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<ComponentPtr> components_;
  std::shared_ptr<detail::Anchor> anchor_;
};

// Every loaded object, the lifecycle and the per-frame hook lists.
class World {
 public:
  // The world knows its engine only to hand it to components (`Component::engine()`), and
  // reads the engine's clock.
  World(Engine& engine, const GameClock& clock);
  ~World();
  Engine& engine() const { return engine_; }
  const GameClock& clock() const { return clock_; }

  // A new, empty, active object; under a staged parent it is staged too.
  SceneObject& create(std::string name, SceneObject* parent = nullptr);
  // Marks an object (and its children) or a component for destruction at the end of the frame.
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Keeps a root object and its children alive across scene loads.
  void keepAcrossLoads(SceneObject& object);

  // Lookups across the loaded scenes. `find` takes a name or a path from a root and sees only
  // active objects; the tag and type lookups see active objects unless asked.
  SceneObject* find(std::string_view nameOrPath) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T> T* findObjectOfType(bool includeInactive = false) const;
  template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;

  size_t rootCount() const { return roots_.size(); }
  SceneObject& root(size_t i) const { return *roots_[i]; }

  // Objects built aside (from a file) until they are complete; `adopt` brings them into the
  // world and runs their lifecycle, parents first.
  // A staged object may name the live parent it will join.
  std::unique_ptr<SceneObject> createStaged(std::string name, SceneObject* parent = nullptr);
  SceneObject& adopt(std::unique_ptr<SceneObject> staged);
  void adopt(std::vector<std::unique_ptr<SceneObject>> staged);

  // Destroys every root not kept across loads, at once (the scene manager's replace step).
  void destroyAllButKept();

  // A slot for a component of `type` from this world's pool of that type, and its return.
  void* allocateComponent(const TypeInfo& type);
  void releaseComponent(const TypeInfo& type, void* slot);

  // Frame phases, in the order the loop calls them.
  void runStarts();
  void runPhysicsStepHooks();
  void runFrameHooks();
  void runLateFrameHooks();
  void runOverlayHooks();
  void runInverseKinematicsHooks();
  void flushDestroyed();

  size_t liveCount(unsigned hook) const;
  // Whether components went live since the last start phase and wait for their start hooks.
  bool startsPending() const { return !startQueue_.empty(); }

 private:
  friend class SceneObject;
  friend class Component;
  friend class Behaviour;

  enum List { FrameList, PhysicsList, LateList, OverlayList, IkList, ListCount };
  struct HookList {
    std::vector<Component*> items;
    bool holes = false;
    int walking = 0;
  };

  void updateLive(Component& c);
  void goLive(Component& c);
  void goDead(Component& c);
  void listAdd(List l, Component& c);
  void listRemove(List l, Component& c);
  void compact(List l);
  template <class F> void walk(List l, F&& call);
  static std::vector<Ref<Component>> componentsOf(SceneObject& top);
  void refreshTree(SceneObject& o);
  void destroyNow(SceneObject& o);
  void detach(SceneObject& o);
  void destroyComponentNow(Component& c);

  Engine& engine_;
  const GameClock& clock_;
  // Indexed by TypeInfo::index; declared before the objects, so it outlives them.
  std::vector<std::unique_ptr<detail::ComponentPool>> pools_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  HookList lists_[ListCount];
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> destroyComponentQueue_;
  // Kept, so that a frame's flush does not allocate.
  std::vector<Ref<SceneObject>> flushObjects_;
  std::vector<Ref<Component>> flushComponents_;
  bool flushing_ = false;
  bool rootHoles_ = false;  // destroyed roots left as empty slots until the flush ends
};

// ---- templates -------------------------------------------------------------------------

namespace detail {
template <class T>
constexpr unsigned hookMask() {
  unsigned m = 0;
#define CITYBUS_HOOK(fn, bit) \
  if constexpr (!std::is_same_v<decltype(&T::fn), decltype(&Component::fn)>) m |= bit;
  CITYBUS_HOOK(onCreate, HookCreate)
  CITYBUS_HOOK(onEnable, HookEnable)
  CITYBUS_HOOK(onStart, HookStart)
  CITYBUS_HOOK(onFrame, HookFrame)
  CITYBUS_HOOK(onPhysicsStep, HookPhysicsStep)
  CITYBUS_HOOK(onLateFrame, HookLateFrame)
  CITYBUS_HOOK(onDisable, HookDisable)
  CITYBUS_HOOK(onDestroy, HookDestroy)
  CITYBUS_HOOK(onTriggerStay, HookTriggerStay)
  CITYBUS_HOOK(onTriggerExit, HookTriggerExit)
  CITYBUS_HOOK(onCollision, HookCollision)
  CITYBUS_HOOK(onOverlay, HookOverlay)
  CITYBUS_HOOK(onInverseKinematics, HookInverseKinematics)
  CITYBUS_HOOK(onPress, HookPress)
  CITYBUS_HOOK(onRelease, HookRelease)
#undef CITYBUS_HOOK
  return m;
}

template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::describe(b); };
}  // namespace detail

template <class T>
const TypeInfo& typeInfo() {
  static const TypeInfo info = [] {
    TypeInfo i;
    i.hooks = detail::hookMask<T>();
    i.index = detail::nextTypeIndex();
    i.size = sizeof(T);
    i.align = alignof(T);
    if constexpr (std::is_default_constructible_v<T>)
      i.create = [](void* slot) -> Component* { return new (slot) T(); };
    i.destroy = [](Component* c) { static_cast<T*>(c)->~T(); };
    // A described type names itself; one that forgets is refused by the registry.
    if constexpr (detail::Describable<T>) {
      TypeBuilder<T> b(i);
      T::describe(b);
    } else {
      i.name = detail::readableTypeName(typeid(T).name());
    }
    return i;
  }();
  return info;
}

template <class T>
template <class Target>
void TypeBuilder<T>::setTarget(Field& f) {
  f.refType = &typeInfo<Target>;
  f.cast = [](Component* c) -> Component* { return dynamic_cast<Target*>(c); };
}

template <class T>
Ref<T>::Ref(T* target) {
  if (target) anchor_ = target->anchor();
}

template <class T, class... Args>
T& SceneObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  const TypeInfo& type = typeInfo<T>();
  void* slot = world_.allocateComponent(type);
  T* made;
  try {
    made = new (slot) T(std::forward<Args>(args)...);
  } catch (...) {
    world_.releaseComponent(type, slot);
    throw;
  }
  made->object_ = this;
  made->type_ = &type;
  return static_cast<T&>(attach(ComponentPtr(made), type));
}

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::getComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void SceneObject::collect(bool includeInactive, bool first, std::vector<T*>& out) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (first) return;
    }
  for (const auto& ch : children_) {
    ch->collect(includeInactive, first, out);
    if (first && !out.empty()) return;
  }
}

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collect(includeInactive, true, out);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  collect(includeInactive, false, out);
  return out;
}

template <class T>
T* SceneObject::getComponentInParent(bool includeInactive) const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!includeInactive && !o->activeInHierarchy()) continue;
    if (auto* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

// Inline, since per-frame hooks of many small components ask for them every frame.
inline World& Component::world() const { return object_->world(); }
inline Engine& Component::engine() const { return object_->world().engine(); }
inline const GameClock& Component::clock() const { return object_->world().clock(); }

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
  for (const auto& r : roots_)
    if (auto* t = r ? r->getComponentInChildren<T>(includeInactive) : nullptr) return t;
  return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (const auto& r : roots_)
    if (r) r->collect(includeInactive, false, out);
  return out;
}

}  // namespace citybus
