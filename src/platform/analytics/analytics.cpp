/*
 * Logs events and keeps the newest ones, with the single instance held in a service of each engine
 * rather than in a global.
 */
#include "platform/analytics.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace citybus {

Analytics* Analytics::instance() {
  Engine* engine = Engine::current();
  return engine ? engine->service<InstanceOf<Analytics>>().ref.get() : nullptr;
}

void Analytics::logEvent(const std::string& name) {
  log::info("analytics event: " + name);
  if (events_.size() == kKeptEvents) events_.erase(events_.begin());
  events_.emplace_back(name);
}

void Analytics::onCreate() {
  // Bound by reference, so the assignment below updates the slot that instance() reads.
  Ref<Analytics>& current = engine().service<InstanceOf<Analytics>>().ref;
  if (current) {
    world().destroy(*this);
    return;
  }
  current = Ref<Analytics>(this);
  world().keepAcrossLoads(object());
}

}  // namespace citybus
