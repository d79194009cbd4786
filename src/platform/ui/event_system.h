#pragma once
// The interface's event dispatcher and its standalone input module, as scene types. Presses
// reach the interface through the front end and `Interface::press` whether or not a scene
// holds them; a scene carries them so that its checks (such as `EventSystemChecker`) find the
// dispatcher they look for.

#include "platform/registry.h"
#include "platform/scene.h"

namespace citybus {

class EventSystem : public Behaviour {
 public:
  static void describe(TypeBuilder<EventSystem>& t) { t.name("EventSystem"); }
};

class StandaloneInputModule : public Behaviour {
 public:
  // Keeps the module working even when no pointer or touch has been seen yet.
  bool forceModuleActive = false;

  static void describe(TypeBuilder<StandaloneInputModule>& t) {
    t.name("StandaloneInputModule");
    t.field("forceModuleActive", &StandaloneInputModule::forceModuleActive);
  }
};

}  // namespace citybus
