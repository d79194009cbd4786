#pragma once
// Makes sure the loaded scenes can take presses on their interface: when its object is
// created and no event dispatcher is live, it makes an object "EventSystem" with one and a
// standalone input module that is forced active.

#include "platform/scene.h"

namespace citybus {

class EventSystemChecker : public Component {
 public:
  void onCreate() override;

  static void describe(TypeBuilder<EventSystemChecker>& t) { t.name("EventSystemChecker"); }
};

}  // namespace citybus
