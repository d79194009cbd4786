#pragma once
// The game clock: scaled and unscaled time, the time scale and the physics steps due. At time
// scale 0 no physics step is due, and neither delayed calls nor routines advance
// (scheduler.h).

#include <cstdint>

namespace citybus {

class GameClock {
 public:
  static constexpr float kPhysicsStep = 0.02f;

  // Scaled game time since the start, and the scaled time of this frame (0 at time scale 0).
  double time() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  double unscaledTime() const { return unscaledTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  uint64_t frameCount() const { return frameCount_; }
  float fixedDeltaTime() const { return kPhysicsStep; }

  // Starts a frame of `frameTime` real seconds; returns how many physics steps are due, at most
  // 10, so that a long stall does not become a burst.
  int beginFrame(float frameTime);

 private:
  double time_ = 0;
  float deltaTime_ = 0;
  double unscaledTime_ = 0;
  float unscaledDeltaTime_ = 0;
  float timeScale_ = 1;
  uint64_t frameCount_ = 0;
  double physicsBacklog_ = 0;
};

}  // namespace citybus
