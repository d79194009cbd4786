/*
 * Adds each frame's game time to a running total and draws it with two decimals, so 75.5 reads
 * "Time : 75.50".
 */
#include "car_kit/lap_timer.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/engine.h"

namespace citybus {

void LapTimer::onStart() { overlay_ = &engine().service<Overlay>(); }

void LapTimer::onFrame() { timer += clock().deltaTime(); }

void LapTimer::onOverlay() {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Time : %.2f", timer);
  text_.assign(buf);
  overlay_->label({100, 110, 300, 50}, text_);
}

}  // namespace citybus
