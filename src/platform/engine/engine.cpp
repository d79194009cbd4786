/*
 * Builds the engine's parts, runs its frame loop and takes the parts down in a fixed order.
 * runFrame advances a single frame; runFrames, runFor and runUntil repeat it. Other threads hand
 * work in through post, which runFrame picks up on the engine's own thread.
 */
#include "platform/engine.h"

#include <chrono>

#include "platform/input.h"
#include "platform/scene_file.h"
#include "platform/scene_manager.h"

namespace citybus {

namespace {
thread_local Engine* t_current = nullptr;
}

Engine::Engine(EngineOptions options, WithoutKinds)
    : logBinding_(log_),
      options_(std::move(options)),
      random_(options_.seed),
      scheduler_(std::make_unique<Scheduler>(clock_)),
      previous_(t_current) {
  world_ = std::make_unique<World>(*this, clock_);
  content_ = std::make_unique<ContentLoader>(*world_, types_, options_.contentDir,
                                             options_.sharedContent);
  scenes_ = std::make_unique<SceneManager>(*world_, *content_, options_.deterministic);
  // Set last, so until here current() still gives the engine before this one.
  t_current = this;
}

Engine::~Engine() {
  // Objects die first, while the scenes, scheduler and services that their destroy hooks may use
  // still exist.
  world_.reset();
  scenes_.reset();
  scheduler_.reset();
  // A service may ask for another as it ends: emptied first, the list cannot hand out one
  // already ended, and emptied again, it keeps none that such an ask put back.
  serviceCache_.clear();
  services_.clear();
  serviceCache_.clear();
  t_current = previous_;
}

Engine* Engine::current() { return t_current; }

size_t Engine::newServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

// Systems are called in the order they were added and are not owned, so one must be removed before
// it dies.
void Engine::addSystem(EngineSystem& system) { systems_.push_back(&system); }

void Engine::removeSystem(EngineSystem& system) { std::erase(systems_, &system); }

void Engine::applicationPaused(bool paused) {
  for (EngineSystem* s : systems_) s->applicationPaused(paused);
}

void Engine::applicationQuits() {
  for (EngineSystem* s : systems_) s->applicationQuits();
}

void Engine::post(std::function<void()> work) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(work));
  anyPosted_.store(true, std::memory_order_release);
}

void Engine::runFrame(float frameTime) {
  int steps = clock_.beginFrame(frameTime);
  scenes_->pollLoads();
  // Most frames nothing was posted: they see so without taking the mutex.
  if (anyPosted_.load(std::memory_order_acquire)) {
    // Swapping and clearing the flag under one lock means a late post either joins this batch or
    // leaves the flag set for the next frame.
    std::lock_guard lock(postedMutex_);
    running_.swap(posted_);
    anyPosted_.store(false, std::memory_order_relaxed);
  }
  // Runs outside the lock, so work may itself post more, which then waits for the next frame.
  for (auto& work : running_) work();
  running_.clear();
  world_->runStarts();
  auto physicsStart = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    world_->runPhysicsStepHooks();
    for (EngineSystem* s : systems_) s->physicsStep(GameClock::kPhysicsStep);
  }
  physicsSeconds_ =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - physicsStart).count();
  world_->runFrameHooks();
  scheduler_->runDue();
  world_->runLateFrameHooks();
  if (options_.drawn) {
    world_->runInverseKinematicsHooks();
    for (EngineSystem* s : systems_) s->inverseKinematics();
  }
  world_->runOverlayHooks();
  world_->flushDestroyed();
  scenes_->activateDue();
  for (EngineSystem* s : systems_) s->endOfFrame();
  service<Input>().endFrame();
}

void Engine::runFrames(int count, float frameTime) {
  for (int i = 0; i < count; ++i) runFrame(frameTime);
}

void Engine::runFor(float seconds, float frameTime) {
  // Half a frame of slack absorbs rounding: one second at 1/60 aims for about 0.992, which 60 full
  // frames pass and 59 do not.
  double end = clock_.unscaledTime() + seconds - frameTime * 0.5;
  while (clock_.unscaledTime() < end) runFrame(frameTime);
}

bool Engine::runUntil(const std::function<bool()>& done, float maxSeconds, float frameTime) {
  double end = clock_.unscaledTime() + maxSeconds;
  // The condition is tested before the time limit, so one that comes true on the last frame still
  // counts, and one that already holds runs no frame.
  while (!done()) {
    if (clock_.unscaledTime() >= end) return false;
    runFrame(frameTime);
  }
  return true;
}

}  // namespace citybus
