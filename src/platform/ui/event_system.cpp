/*
 * Names the two types for the type registry and exposes the input module's one setting as a field.
 */
#include "platform/event_system.h"

namespace citybus {

void EventSystem::describe(TypeBuilder<EventSystem>& t) { t.name("EventSystem"); }

void StandaloneInputModule::describe(TypeBuilder<StandaloneInputModule>& t) {
  t.name("StandaloneInputModule");
  t.field("forceModuleActive", &StandaloneInputModule::forceModuleActive);
}

}  // namespace citybus
