#include "platform/clock.h"

namespace citybus {

namespace {
// A long stall (a debugger, a slow load) must not turn into a burst of physics steps.
constexpr int kMaxPhysicsStepsPerFrame = 10;
}  // namespace

int GameClock::beginFrame(float frameTime) {
  ++frameCount_;
  unscaledDeltaTime_ = frameTime;
  unscaledTime_ += frameTime;
  deltaTime_ = frameTime * timeScale_;
  time_ += deltaTime_;
  physicsBacklog_ += deltaTime_;
  int steps = 0;
  // The small slack keeps a frame of exactly one step from losing it to rounding.
  while (physicsBacklog_ >= kPhysicsStep - 1e-7) {
    physicsBacklog_ -= kPhysicsStep;
    if (++steps == kMaxPhysicsStepsPerFrame) {
      physicsBacklog_ = 0;
      break;
    }
  }
  if (physicsBacklog_ < 0) physicsBacklog_ = 0;
  return steps;
}

}  // namespace citybus
