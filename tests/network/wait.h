#pragma once
// Runs an engine's frames until a request is done, in real time, since the other end of a
// request works in real time whatever the game clock does.

#include <chrono>
#include <thread>

#include "platform/scheduler.h"
#include "platform/engine.h"

inline bool runUntilDone(citybus::Engine& engine, const citybus::Pending& request,
                         double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.isDone()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine.runFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
