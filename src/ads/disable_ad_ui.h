#pragma once
// A label that hides its own object 0.95 s of game time after each time it is shown.

#include "platform/scheduler.h"
#include "platform/scene.h"

namespace citybus {

class DisableAdUi : public Component {
 public:
  static constexpr float kShown = 0.95f;

  void onEnable() override;
  Routine disableui();

  static void describe(TypeBuilder<DisableAdUi>& t) { t.name("DisableAdUi"); }
};

}  // namespace citybus
