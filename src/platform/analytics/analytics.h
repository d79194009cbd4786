#pragma once
// The analytics service: a component on an object that lives for the whole run, reporting
// events by name. It may be absent, so game code asks `Analytics::instance()` (null until one
// exists in the running engine) before each report. Events are written to the log and kept in
// order for tests.

#include <string>
#include <vector>

#include "platform/scene.h"

namespace citybus {

class Analytics : public Component {
 public:
  static constexpr size_t kKeptEvents = 10000;

  // The running engine's analytics service, or null.
  static Analytics* instance();

  void logEvent(const std::string& name);
  // The events reported so far, oldest first (the newest kKeptEvents of them).
  const std::vector<std::string>& events() const { return events_; }

  // The first one to be created in an engine becomes its instance and survives scene loads,
  // with the root of its object; a later one (its scene loaded again) removes itself.
  void onCreate() override;

  static void describe(TypeBuilder<Analytics>& t) {
    t.name("Analytics");
    t.op("logEvent", &Analytics::logEvent);
  }

 private:
  // Run-time state, never read from a scene file.
  std::vector<std::string> events_;
};

}  // namespace citybus
