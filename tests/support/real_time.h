#pragma once
// Runs an engine's frames in real time until something holds, since the other end of a web
// request or ping works in real time whatever the game clock does.

#include <chrono>
#include <functional>
#include <thread>

#include "platform/scheduler.h"
#include "platform/engine.h"

inline bool runRealUntil(citybus::Engine& engine, const std::function<bool()>& done,
                         double seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine.runFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool runUntilDone(citybus::Engine& engine, const citybus::Pending& request,
                         double seconds = 10) {
  return runRealUntil(engine, [&] { return request.isDone(); }, seconds);
}
