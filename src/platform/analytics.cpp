/*
 * Logs events and keeps the newest ones for a single process-wide instance, which the first
 * component created claims and gives up when destroyed.
 */
#include "platform/analytics.h"

#include "platform/log.h"

namespace citybus {

namespace {
Analytics* g_instance = nullptr;
}

Analytics* Analytics::instance() { return g_instance; }

void Analytics::logEvent(const std::string& name) {
  log::info("analytics event: " + name);
  if (events_.size() == kKeptEvents) events_.erase(events_.begin());
  events_.emplace_back(name);
}

void Analytics::onCreate() {
  if (g_instance) {
    world().destroy(*this);
    return;
  }
  g_instance = this;
  world().keepAcrossLoads(object());
}

void Analytics::onDestroy() {
  // A duplicate that onCreate() rejected also passes through here and must not clear the surviving
  // instance.
  if (g_instance == this) g_instance = nullptr;
}

void Analytics::describe(TypeBuilder<Analytics>& t) {
  t.name("Analytics");
  t.op("logEvent", &Analytics::logEvent);
}

}  // namespace citybus
