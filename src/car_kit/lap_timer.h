#pragma once
// The lap time of the kit's demo: game seconds since the scene started, shown in the overlay.

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class LapTimer : public Component {
 public:
  float timer = 0;

  // Run-time state: kept for the scenes; the time is shown in seconds.
  float minute = 0;

  void onStart() override;
  void onFrame() override;
  void onOverlay() override;

  static void describe(TypeBuilder<LapTimer>& t) {
    t.name("LapTimer");
    t.field("timer", &LapTimer::timer).within(0, 1e9);
  }

 private:
  Overlay* overlay_ = nullptr;
  std::string text_;  // kept, so that drawing does not allocate
};

}  // namespace citybus
