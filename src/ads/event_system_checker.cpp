/*
 * Supplies an input dispatcher as a fallback: an `EventSystem` already found ends the check and
 * keeps its own setup.
 */
#include "ads/event_system_checker.h"

#include "platform/event_system.h"

namespace citybus {

void EventSystemChecker::onCreate() {
  if (world().findObjectOfType<EventSystem>()) return;
  SceneObject& made = world().create("EventSystem");
  made.addComponent<EventSystem>();
  made.addComponent<StandaloneInputModule>().forceModuleActive = true;
}

}  // namespace citybus
