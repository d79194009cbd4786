#pragma once
// The lap time of the kit's demo: game seconds since the scene started, shown in the overlay.

#include <string>

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class LapTimer : public Component {
 public:
  float timer = 0;
  float minute = 0;  // kept for the scenes; the time is shown in seconds

  void onStart() override;
  void onFrame() override;
  void onOverlay() override;

  static void describe(TypeBuilder<LapTimer>& t);

 private:
  Overlay* overlay_ = nullptr;
  std::string text_;  // kept, so that drawing does not allocate
};

}  // namespace citybus
