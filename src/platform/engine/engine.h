#pragma once
// The engine: the world of scene objects, the clock and scheduler, the scene manager, the type
// registry, the random generator and the services of the other platform kinds, driven by one
// frame loop.
//
// One frame, in order: pending scene activation; notifications handed over from other
// threads; start hooks of new components; the due physics steps (physics-step hooks, then each
// system's step, which reports triggers and collisions); per-frame hooks; due delayed calls and
// routines; late per-frame hooks; inverse-kinematics hooks and the arms' pass (when the frames
// are drawn); overlay hooks; destruction of the objects marked during the frame; scene loads
// due at the end of the frame; each system's end-of-frame work (the save store's commit).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/scheduler.h"

namespace citybus {

class SceneManager;
class ContentLoader;
class SharedContent;

// A part of the platform that works every physics step or at the end of every frame, and hears
// the application's pause and quit.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void physicsStep(float dt) {}
  // After the components' inverse-kinematics hooks have set this frame's goals.
  virtual void inverseKinematics() {}
  virtual void endOfFrame() {}
  // The application goes to the background (true) or comes back (false). A phone may end a
  // paused application without another word, so what must last is kept now.
  virtual void applicationPaused(bool paused) {}
  // The application is about to end, after its last frame.
  virtual void applicationQuits() {}
};

struct EngineOptions {
  std::string contentDir = CITYBUS_CONTENT_DIR;
  // Where the save store lives; empty keeps it in memory (tests).
  std::string dataDir;
  uint64_t seed = 1;
  // Headless runs wait for a background scene parse at the next frame, so that the number of
  // frames a load takes, and so the whole run, repeats exactly.
  bool deterministic = true;
  // The device to stand in for (`Device`): an operating-system description and the system
  // memory in MB; empty or 0 reads the machine's own.
  std::string deviceOS;
  int deviceMemoryMB = 0;
  // Parsed scene and template files shared with other engines of the same content; none parses
  // its own.
  std::shared_ptr<SharedContent> sharedContent;
  // Whether anything draws the frames. An engine nobody looks at (a headless command's) leaves
  // out the inverse-kinematics pass, hooks and arms, whose only result is the characters'
  // pose in the picture; each frame poses the arms afresh from their rest, so nothing of it
  // carries over to a later frame.
  bool drawn = true;
};

class Engine {
 public:
  static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

  // An engine whose type registry knows every platform component type (registerPlatformTypes).
  // Defined in the types part, the one part above every kind; the engine part below it knows
  // no kind and builds the rest.
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine running on the calling thread (the newest one made there and still alive), for
  // class-wide state that has no scene object to ask. Engines on different threads share
  // nothing, so several can run at once; an engine is made, run and ended on one thread.
  static Engine* current();

  const EngineOptions& options() const { return options_; }
  GameClock& clock() { return clock_; }
  const GameClock& clock() const { return clock_; }
  Random& random() { return random_; }
  World& world() { return *world_; }
  Scheduler& scheduler() { return *scheduler_; }
  TypeRegistry& types() { return types_; }
  SceneManager& scenes() { return *scenes_; }
  ContentLoader& content() { return *content_; }
  // The lines this engine's thread has logged while the engine lives.
  log::Buffer& log() { return log_; }

  // The one instance of a platform kind's state for this engine (input, quality settings...),
  // made on first use with `T(Engine&)` or `T()`.
  template <class T>
  T& service();

  void addSystem(EngineSystem& system);
  void removeSystem(EngineSystem& system);

  // The application's pause and quit, from whatever runs it (the window, a phone's activity),
  // told to every system between frames.
  void applicationPaused(bool paused);
  void applicationQuits();

  // Hands work from another thread to the main thread, where it runs at the next frame start.
  void post(std::function<void()> work);

  void runFrame(float frameTime = kHeadlessFrameTime);
  // Real seconds the last frame spent in its physics steps (hooks and systems), for a
  // frame-time read-out.
  double lastPhysicsSeconds() const { return physicsSeconds_; }
  void runFrames(int count, float frameTime = kHeadlessFrameTime);
  // Runs frames until `seconds` of real (unscaled) time have passed.
  void runFor(float seconds, float frameTime = kHeadlessFrameTime);
  // Runs frames until `done` holds or `maxSeconds` of real time pass; whether it held.
  bool runUntil(const std::function<bool()>& done, float maxSeconds,
                float frameTime = kHeadlessFrameTime);

  bool invoke(Component& target, std::string_view operation, float delay) {
    return scheduler_->invoke(target, operation, delay);
  }
  bool invokeRepeating(Component& target, std::string_view operation, float delay, float period) {
    return scheduler_->invokeRepeating(target, operation, delay, period);
  }
  void startRoutine(Component& owner, Routine routine) {
    scheduler_->start(owner, std::move(routine));
  }

 private:
  struct WithoutKinds {};
  Engine(EngineOptions options, WithoutKinds);

  // First, so that lines logged while the rest ends still reach the buffer.
  log::Buffer log_;
  log::Bind logBinding_;
  EngineOptions options_;
  GameClock clock_;
  Random random_;
  TypeRegistry types_;
  std::vector<EngineSystem*> systems_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  // The services again, by a number each service type takes the first time any engine asks
  // for it: what code asking every frame reads, without hashing the type's name.
  std::vector<void*> serviceCache_;
  static size_t newServiceSlot();
  // Guards `posted_`; `anyPosted_` is set under it, so a frame with nothing posted reads the
  // flag alone.
  std::mutex postedMutex_;
  std::atomic<bool> anyPosted_{false};
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> running_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ContentLoader> content_;
  std::unique_ptr<SceneManager> scenes_;
  // Last, so that objects die (and run their destroy hooks) before the rest of the engine.
  std::unique_ptr<World> world_;
  Engine* previous_ = nullptr;
  double physicsSeconds_ = 0;
};

template <class T>
T& Engine::service() {
  static const size_t slot = newServiceSlot();
  if (slot < serviceCache_.size() && serviceCache_[slot]) return *static_cast<T*>(serviceCache_[slot]);
  auto it = services_.find(typeid(T));
  if (it == services_.end()) {
    std::shared_ptr<void> made;
    if constexpr (std::is_constructible_v<T, Engine&>)
      made = std::make_shared<T>(*this);
    else
      made = std::make_shared<T>();
    it = services_.emplace(typeid(T), std::move(made)).first;
  }
  if (serviceCache_.size() <= slot) serviceCache_.resize(slot + 1);
  serviceCache_[slot] = it->second.get();
  return *static_cast<T*>(it->second.get());
}

// The object that holds a class-wide role in an engine (the analytics service, the route
// controller that started last...), kept as `engine.service<InstanceOf<T>>()`. It reads empty
// once that object is gone, and a new engine starts with none.
template <class T>
struct InstanceOf {
  Ref<T> ref;
};

// Registers the platform's own component types (texts, images, renderers...); defined in the
// types part.
void registerPlatformTypes(TypeRegistry& types);

}  // namespace citybus
